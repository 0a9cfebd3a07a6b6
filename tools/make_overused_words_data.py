#!/usr/bin/python3
"""Writes the English word groups of the overused-words checker:
resources/data/TXT/INFLECTEDFORMS_9.txt and HOMOPHONES_9.txt.

The inflected forms come from scowl's English word lists (Debian package
scowl, sizes 10 to 70): every word with the regular inflections that the
lists hold (plural and third person -s/-es, -ed, -ing, comparative and
superlative), plus the irregular forms below. Lines are separated by CR,
words by ','; a word that shares two or more leading characters with the
word before it is front-coded (one byte 13 + shared length, then the rest).

Usage: tools/make_overused_words_data.py [scowl folder] [output folder]
"""

import os
import sys

SIZES = (10, 20, 35, 40, 50, 55, 60, 70)
VOWELS = set("aeiou")
# Function words that the rules would wrongly inflect ("the" to "thing").
NO_RULES = set("the he she we me ye be are were here there where one none some any".split())

IRREGULAR = """
arise arose arisen|awake awoke awoken|be am is are was were been being|bear bore borne born|beat beaten
become became|begin began begun|bend bent|bet|bid|bind bound|bite bit bitten|bleed bled|blow blew blown
break broke broken|breed bred|bring brought|build built|burn burnt|burst|buy bought|cast|catch caught
choose chose chosen|cling clung|come came|cost|creep crept|cut|deal dealt|dig dug|do does did done doing
draw drew drawn|dream dreamt|drink drank drunk|drive drove driven|dwell dwelt|eat ate eaten|fall fell fallen
feed fed|feel felt|fight fought|find found|flee fled|fling flung|fly flew flown flies|forbid forbade forbidden
forget forgot forgotten|forgive forgave forgiven|freeze froze frozen|get got gotten|give gave given
go goes went gone going|grind ground|grow grew grown|hang hung|have has had having|hear heard|hide hid hidden
hit|hold held|hurt|keep kept|kneel knelt|know knew known|lay laid|lead led|lean leant|leap leapt|learn learnt
leave left|lend lent|let|lie lay lain lying|light lit|lose lost|make made|mean meant|meet met|pay paid|put
quit|read|ride rode ridden|ring rang rung|rise rose risen|run ran|say said says|see saw seen|seek sought
sell sold|send sent|set|sew sewn|shake shook shaken|shed|shine shone|shoot shot|show shown|shrink shrank shrunk
shut|sing sang sung|sink sank sunk|sit sat|sleep slept|slide slid|sling slung|slit|smell smelt|sow sown
speak spoke spoken|speed sped|spell spelt|spend spent|spill spilt|spin spun|spit spat|split|spoil spoilt
spread|spring sprang sprung|stand stood|steal stole stolen|stick stuck|sting stung|stink stank stunk
stride strode stridden|strike struck stricken|string strung|strive strove striven|swear swore sworn
sweep swept|swell swollen|swim swam swum|swing swung|take took taken|teach taught|tear tore torn|tell told
think thought|throw threw thrown|thrust|tread trod trodden|understand understood|undertake undertook undertaken
wake woke woken|wear wore worn|weave wove woven|weep wept|win won|wind wound|withdraw withdrew withdrawn
wring wrung|write wrote written|overcome overcame|undergo underwent undergone|mistake mistook mistaken
man men|woman women|child children|mouse mice|foot feet|tooth teeth|goose geese|person people persons
ox oxen|louse lice|die dice dies died dying|knife knives|life lives|wife wives|leaf leaves|half halves
wolf wolves|shelf shelves|thief thieves|loaf loaves|calf calves|self selves|elf elves|sheaf sheaves
crisis crises|analysis analyses|thesis theses|basis bases|axis axes|criterion criteria|phenomenon phenomena
datum data|medium media|bacterium bacteria|curriculum curricula|cactus cacti|fungus fungi|nucleus nuclei
radius radii|stimulus stimuli|syllabus syllabi|index indices indexes|appendix appendices appendixes
matrix matrices|vertex vertices|good better best|bad worse worst|far farther further farthest furthest
little less least|many more most|much more most|well better best|ill worse worst|old older elder oldest eldest
"""

HOMOPHONES = """
their there they're|to too two|your you're|its it's|whose who's|hear here|right write rite wright
no know|new knew gnu|one won|four for fore|eight ate|by buy bye|sea see|son sun|weak week|where wear ware
which witch|whether weather wether|wait weight|way weigh whey|piece peace|plain plane|principal principle
stationary stationery|complement compliment|capital capitol|cite site sight|break brake|steal steel
meat meet mete|flour flower|hole whole|hour our|knight night|knot not|made maid|mail male|pair pear pare
pale pail|pain pane|road rode rowed|role roll|sail sale|scene seen|sole soul|some sum|stair stare
tail tale|threw through|waist waste|war wore|wood would|allowed aloud|ant aunt|bare bear|be bee
beach beech|bean been|berry bury|blew blue|board bored|bough bow|brake break|bread bred|buy by
ceiling sealing|cell sell|cent scent sent|cereal serial|cheap cheep|chews choose|coarse course|council counsel
creak creek|dear deer|dew due do|die dye|doe dough|fair fare|feat feet|find fined|fir fur|flea flee
flew flu flue|for four|foul fowl|grate great|groan grown|guessed guest|hail hale|hair hare|hall haul
heal heel he'll|heard herd|hi high|him hymn|hoarse horse|holy wholly|idle idol|in inn|jeans genes
key quay|knead need kneed|knew new|knows nose|lead led|lessen lesson|loan lone|mane main|medal meddle
might mite|mind mined|miner minor|missed mist|moose mousse|morning mourning|muscle mussel|none nun
oar or ore|overdo overdue|passed past|patience patients|pause paws|peak peek pique|peal peel|pedal peddle
plum plumb|pole poll|pour pore poor|pray prey|presence presents|profit prophet|rain reign rein
raise rays raze|rap wrap|read reed|read red|real reel|ring wring|root route|rose rows|rung wrung
sauce source|seam seem|seas sees seize|sew so sow|shear sheer|shoe shoo|side sighed|sighs size
slay sleigh|soar sore|sold soled|stake steak|storey story|suite sweet|tacks tax|taught taut|tea tee
team teem|tear tier|tense tents|tide tied|toe tow|told tolled|tows toes|vain vane vein|vary very
wade weighed|wail whale|warn worn|wave waive|we wee|weak week|weather whether|we'd weed|wheel we'll
whine wine|won one|wrote rote|yoke yolk|you ewe yew|aisle isle I'll|altar alter|bail bale|band banned
baron barren|base bass|billed build|bite byte|boarder border|boy buoy|bridal bridle|brows browse
cache cash|callous callus|carat carrot karat|cast caste|cellar seller|censor sensor|chord cord
cymbal symbol|days daze|desert dessert|discreet discrete|elicit illicit|ewe you|faint feint|faze phase
flair flare|forth fourth|gait gate|gorilla guerrilla|hangar hanger|hay hey|heroin heroine|hoard horde
hostel hostile|humerus humorous|incite insight|jam jamb|lain lane|lie lye|links lynx|loot lute
manner manor|marshal martial|maze maize|meter metre|mews muse|mince mints|naval navel|nay neigh
pi pie|pact packed|palate palette pallet|pare pair|pier peer|plait plate|pleas please|pray prey
pride pried|prince prints|rack wrack|rapped rapt wrapped|rest wrest|retch wretch|rhyme rime|rouse rows
rye wry|sac sack|sandy sandi|scull skull|serf surf|sheikh shake|shone shown|sic sick|sighed side
sign sine|slew slough|sonny sunny|stationary stationery|straight strait|sundae sunday|tern turn
their there|thrown throne|tic tick|timber timbre|troop troupe|vial vile|wail wale|wax whacks
weal wheel|wear where|wet whet|wait weight|yore your you're|accept except|affect effect|allusion elusion illusion
I eye aye|aye eye|ad add|air heir|all awl|ate eight|bald bawled|bard barred|bolder boulder|bread bred
"""


def read_words(folder):
    words = set()
    for variety in ("english", "american"):
        for size in SIZES:
            path = os.path.join(folder, f"{variety}-words.{size}")
            if not os.path.exists(path):
                continue
            with open(path, encoding="latin-1") as f:
                for line in f:
                    w = line.strip()
                    if w and w.isalpha() and w.islower():
                        words.add(w)
    return words


def is_cvc(w):
    return (len(w) >= 3 and w[-1] not in VOWELS and w[-1] not in "wxy" and w[-2] in VOWELS
            and w[-3] not in VOWELS)


def inflections(base, words):
    forms = []

    def add(form):
        if form in words and form != base and form not in forms:
            forms.append(form)

    b = base
    doubled = b + b[-1]
    cvc = is_cvc(b)
    # Plural and third person.
    if b.endswith(("s", "x", "z", "ch", "sh")):
        add(b + "es")
    elif len(b) > 2 and b.endswith("y") and b[-2] not in VOWELS:
        add(b[:-1] + "ies")
    else:
        add(b + "s")
        if b.endswith("o"):
            add(b + "es")
    # Past, present participle, comparison.
    if b.endswith("e"):
        add(b + "d")
        stem = b[:-1]
        if b.endswith("ie"):
            add(b[:-2] + "ying")
        elif b.endswith(("ee", "ye", "oe")):
            add(b + "ing")
        elif not (stem in words and not is_cvc(stem)):
            add(stem + "ing")
        if b + "r" in words and b + "st" in words:
            add(b + "r")
            add(b + "st")
        return forms
    if len(b) > 2 and b.endswith("y") and b[-2] not in VOWELS:
        add(b[:-1] + "ied")
        add(b + "ing")
        if b[:-1] + "ier" in words and b[:-1] + "iest" in words:
            add(b[:-1] + "ier")
            add(b[:-1] + "iest")
        return forms
    for ending in ("ed", "ing"):
        if cvc and doubled + ending in words:
            add(doubled + ending)
        elif not ((cvc or ending == "ed") and b + "e" in words):
            # "singed" is the past of singe, "hoping" the participle of hope.
            add(b + ending)
    for er, est in ((doubled + "er", doubled + "est"), (b + "er", b + "est")):
        if er in words and est in words:
            add(er)
            add(est)
            break
    return forms


def front_code(lines):
    out = []
    previous = ""
    for line in lines:
        coded = []
        for word in line:
            shared = 0
            while shared < min(len(word), len(previous), 18) and word[shared] == previous[shared]:
                shared += 1
            if shared >= 2 and shared < len(word):
                coded.append(chr(13 + shared) + word[shared:])
            else:
                coded.append(word)
            previous = word
        out.append(",".join(coded))
    return out


def encodable(word):
    try:
        data = word.encode("cp1252")
    except UnicodeEncodeError:
        return False
    return all(c >= 32 for c in data) and b"," not in data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/dict/scowl"
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "data", "TXT")
    words = read_words(folder)
    if not words:
        sys.exit(f"no scowl word lists in {folder}")
    groups = {}
    for base in sorted(words):
        if len(base) < 2 or base in NO_RULES:
            continue
        forms = inflections(base, words)
        if forms:
            groups[base] = [base] + forms
    for entry in IRREGULAR.replace("\n", "|").split("|"):
        parts = entry.split()
        if not parts:
            continue
        base = parts[0]
        group = groups.setdefault(base, [base] + inflections(base, words))
        for form in parts[1:]:
            if form not in group:
                group.append(form)
    lines = [g for _, g in sorted(groups.items()) if all(encodable(w) for w in g) and len(g) > 1]
    with open(os.path.join(out_dir, "INFLECTEDFORMS_9.txt"), "wb") as f:
        f.write("\r".join(front_code(lines)).encode("cp1252") + b"\r")
    homophones = []
    seen = set()
    for entry in HOMOPHONES.replace("\n", "|").split("|"):
        group = entry.split()
        key = tuple(sorted(w.lower() for w in group))
        if len(group) > 1 and key not in seen:
            seen.add(key)
            homophones.append(group)
    with open(os.path.join(out_dir, "HOMOPHONES_9.txt"), "wb") as f:
        f.write("\r".join(",".join(g) for g in homophones).encode("cp1252") + b"\r")
    words_out = sum(len(g) for g in lines)
    print(f"{len(lines)} inflected-form groups with {words_out} words; {len(homophones)} homophone groups")


if __name__ == "__main__":
    main()
