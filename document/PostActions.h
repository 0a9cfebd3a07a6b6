#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <functional>

class TDoc;

// What a change asks of the refresh that follows it (TDoc::RefreshAfterChange
// carries it out once the outermost operation ends): the record, the merge of
// requests and the saving around nested layout work.
class TPostActions {
public:
    static constexpr int32_t kNone = INT32_MIN; // 0x80000000

    TPostActions() = default;
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    // The caret stays as it is.
    void Reset();
    void Assign(const TPostActions& other);

    bool FullRefresh = false;
    int32_t ReflowFrom = kNone;     // global paragraph index
    int32_t RepaginateFrom = kNone; // page index; none = not known
    // The last line of ReflowFrom before those broken again, with the page
    // and the place it had: when pagination leaves it there, what lies above
    // it kept its place too and is not repainted. None when other requests
    // were merged in.
    int32_t KeptLine = kNone;
    int32_t KeptLinePage = kNone;
    int32_t KeptLineY = 0;
    TTextPos Caret;
    TCompoundFragment Selection;
};

// What the requests and the refresh ask of the editing subsystem and the
// document window. Until those are installed the defaults answer as a program
// without them: no scope that records nothing, no mouse mode, nothing cached.
struct TRefreshServices {
    // An operation scope is open that records nothing (one opened without an
    // operation): requests made meanwhile are not merged.
    std::function<bool(const TDoc& doc)> ScopeRecordsNothing;
    // The document window's mouse-mode bits (selecting, dragging, sizing an
    // object ...).
    std::function<uint32_t(const TDoc& doc)> WindowModeBits;
    // A ruler marker is being dragged.
    std::function<bool()> RulerMarkerDragging;
    // Ends the window's mouse mode before a full re-layout.
    std::function<void(TDoc& doc)> CancelMouseMode;
    // Forgets the cached lookups of the last positions.
    std::function<void(TDoc& doc)> ForgetPositionCache;
};
TRefreshServices& RefreshServices();
void ResetRefreshServices();
