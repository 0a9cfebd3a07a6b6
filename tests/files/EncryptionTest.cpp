/*
 * Runs the PC1 key stream, the password hash, the salted header and the string scrambling through
 * known answers and round trips. A second model of the cipher step is driven in lockstep with
 * TPc1Context, and fixed hex strings then hold the resulting bytes in place. The other tests
 * mostly set managers against each other, one enciphering and one deciphering. A Prepare call on
 * the header has to come before the block calls, and from there the cipher state and the check
 * register run on from block to block.
 */
#include "files/Encryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
std::string Hex(const TBlock16& b) { return Hex(b.data(), b.size()); }

std::vector<uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

// The published cipher as it is usually written, register by register, as
// an independent check of the step.
struct TReferencePc1 {
    // x1a2 and si carry over from one key stream byte to the next, so a fresh object is needed for
    // a fresh stream. The words of x1a0 are derived anew from cle for each byte.
    uint16_t x1a0[8]{}, x1a2 = 0, si = 0, inter = 0, res = 0, i = 0;
    uint8_t cle[16]{};
    void Code() {
        uint16_t ax, bx = 0x4E35, cx = 0x015A, dx, tmp;
        dx = static_cast<uint16_t>(x1a2 + i);
        ax = x1a0[i];
        tmp = ax; ax = si; si = tmp;
        tmp = ax; ax = dx; dx = tmp;
        if (ax != 0) ax = static_cast<uint16_t>(ax * bx);
        tmp = ax; ax = cx; cx = tmp;
        // The exchange above has just put 0x015A into ax, so this branch is taken on every call.
        // With x standing for x1a0[i], the step leaves si = 0x015A * x, x1a0[i] = 0x4E35 * x + 1
        // and x1a2 = (x1a2 + i) * 0x4E35 + 0x015A * x + the old si, all modulo 65536. On a fresh
        // object with x = 1 that gives x1a0[0] = 0x4E36, x1a2 = 0x015A and res = 0x4F6C.
        if (ax != 0) {
            ax = static_cast<uint16_t>(ax * si);
            cx = static_cast<uint16_t>(ax + cx);
        }
        tmp = ax; ax = si; si = tmp;
        ax = static_cast<uint16_t>(ax * bx);
        dx = static_cast<uint16_t>(cx + dx);
        ax = static_cast<uint16_t>(ax + 1);
        x1a2 = dx;
        x1a0[i] = ax;
        res = static_cast<uint16_t>(ax ^ dx);
        i = static_cast<uint16_t>(i + 1);
    }
    uint8_t Keystream() {
        // Code() advances i after each word, so it stands at 8 when a byte is done. Without the
        // reset the next call would index past x1a0.
        i = 0;
        x1a0[0] = static_cast<uint16_t>(cle[0] * 256 + cle[1]);
        Code();
        inter = res;
        for (int k = 1; k < 8; ++k) {
            // x1a0[k - 1] is read after Code() has rewritten it, so the words form a chain and
            // cannot be filled in before the loop. Key bytes pair up high byte first: 0x12, 0x34
            // make 0x1234.
            x1a0[k] = static_cast<uint16_t>(x1a0[k - 1] ^ (cle[2 * k] * 256 + cle[2 * k + 1]));
            Code();
            inter ^= res;
        }
        // Folds the 16-bit sum into one byte, for example 0x4F6C into 0x4F ^ 0x6C = 0x23.
        return static_cast<uint8_t>((inter >> 8) ^ (inter & 0xFF));
    }
};

constexpr TBlock16 kTestHashKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// A header whose enciphered salts are fixed bytes, so that the keys that
// follow from it and a password are always the same.
std::vector<uint8_t> FixedHeader() {
    std::vector<uint8_t> h(kEncryptionHeaderSize);
    std::memcpy(h.data(), kEncryptedSignature, kEncryptedSignatureSize);
    // Starts behind the ten signature characters. The product is cut to a byte, so offset 10 holds
    // 70 and offset 37 holds 259 - 256 = 3.
    for (size_t i = 10; i < h.size(); ++i)
        h[i] = static_cast<uint8_t>(i * 7);
    return h;
}

} // namespace

TEST(EncryptionTest, StepMatchesTheRegisterFormOfTheCipher) {
    // The standard fixes the sequence of mt19937 for a given seed, so a failing trial and byte
    // number can be reproduced anywhere.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        TPc1Context ours;
        TReferencePc1 peer;
        for (int k = 0; k < 16; ++k)
            ours.Key[k] = peer.cle[k] = static_cast<uint8_t>(random());
        for (int n = 0; n < 200; ++n) {
            const uint8_t clear = static_cast<uint8_t>(random());
            // Both sides give their byte before the clear byte goes into the key. Mixing first
            // would encipher a byte with a key that already depends on it, which a reader could
            // not repeat.
            ASSERT_EQ(ours.NextKeystreamByte(), peer.Keystream()) << "trial " << trial << " byte " << n;
            ours.MixKey(clear);
            for (uint8_t& k : peer.cle)
                k ^= clear;
        }
    }
}

// These pin the file format: a change here makes every written file unreadable.
TEST(EncryptionTest, FixedVectorsPinTheFormat) {
    TPc1Context pc1;
    for (int k = 0; k < 16; ++k)
        pc1.Key[k] = static_cast<uint8_t>('a' + k);
    uint8_t stream[8];
    for (uint8_t& b : stream)
        b = pc1.NextKeystreamByte();
    EXPECT_EQ(Hex(stream, sizeof stream), "5e1019a51a0178d1");

    TEncryptionManager manager(kTestHashKey);
    EXPECT_EQ(Hex(manager.Hash16("")), "fc00135d83e50b12852aa52bced4be2a");
    EXPECT_EQ(Hex(manager.Hash16("abc")), "503d92a95cfcb6cd875399e580d20058");
    EXPECT_EQ(Hex(manager.Hash16("abd")), "7bdf1794da57c6af48597cdd7f05d36c");

    std::vector<uint8_t> header = FixedHeader();
    // Rewrites the salts in the buffer, which is why the header is compared after the call.
    manager.PrepareDecryption(header.data(), "secret");
    EXPECT_EQ(Hex(header.data() + 10, 32), "4661b6ed9e40bd7aeca458a2d4311f742bab656181921e6488775e26d12c81f2");
    std::vector<uint8_t> body = Text("{\\rtf1 Hello}");
    manager.EncipherBlock(body.data(), body.size());
    EXPECT_EQ(Hex(body.data(), body.size()), "52d66dde9ff19c996fcab70e5f");
    // Read after the body has passed through, because the register gathers the clear text of the
    // blocks.
    EXPECT_EQ(Hex(manager.FinishCheckRegister()), "6dda150458670be61d2819cd209e1b82");
}

TEST(EncryptionTest, TheHashKeyDecidesTheHash) {
    TBlock16 other = kTestHashKey;
    other[15] ^= 1;
    TEncryptionManager a(kTestHashKey), b(other);
    EXPECT_NE(a.Hash16("password"), b.Hash16("password"));
    EXPECT_EQ(a.Hash16("password"), TEncryptionManager(kTestHashKey).Hash16("password"));
}

TEST(EncryptionTest, HashLeavesTheRunningStreamsAlone) {
    TEncryptionManager manager(kTestHashKey);
    std::vector<uint8_t> header = FixedHeader();
    manager.PrepareDecryption(header.data(), "pw");
    std::vector<uint8_t> a = Text("running"), b = a;
    manager.EncipherBlock(a.data(), 3);
    manager.Hash16("in between");
    manager.EncipherBlock(a.data() + 3, a.size() - 3);

    TEncryptionManager straight(kTestHashKey);
    // The first manager has changed the salts in this buffer, so an untouched header is needed to
    // arrive at the same keys.
    header = FixedHeader();
    straight.PrepareDecryption(header.data(), "pw");
    straight.EncipherBlock(b.data(), b.size());
    EXPECT_EQ(a, b);
}

TEST(EncryptionTest, BlocksOfOtherSizesDecipherTheTextAndItsCheckRegister) {
    std::vector<uint8_t> clear(100);
    for (size_t i = 0; i < clear.size(); ++i)
        clear[i] = static_cast<uint8_t>(i * 37 + 11);

    TEncryptionManager writer(kTestHashKey), reader(kTestHashKey);
    uint8_t header[kEncryptionHeaderSize];
    writer.PrepareEncryption(header, "the password", TShowProgress::No);
    reader.PrepareDecryption(header, "the password");

    std::vector<uint8_t> bytes = clear;
    writer.EncipherBlock(bytes.data(), bytes.size());
    EXPECT_NE(bytes, clear);
    // The writer made one call of 100 bytes. Cutting at 7, which is no multiple of 16, shows that
    // the place in the 16-byte register is carried across calls.
    reader.DecipherBlock(bytes.data(), 7);
    reader.DecipherBlock(bytes.data() + 7, 93);
    EXPECT_EQ(bytes, clear);
    EXPECT_EQ(reader.CheckRegister(), writer.CheckRegister());

    TBlock16 folded{};
    // Byte i of the clear text is xored into slot i % 16, so bytes 0, 16, 32 and so on up to 96
    // meet in slot 0.
    for (size_t i = 0; i < clear.size(); ++i)
        folded[i % 16] ^= clear[i];
    EXPECT_EQ(reader.CheckRegister(), folded);
}

TEST(EncryptionTest, AnotherPasswordGivesOtherSaltsAndOtherText) {
    TEncryptionManager writer(kTestHashKey), reader(kTestHashKey);
    uint8_t header[kEncryptionHeaderSize], copy[kEncryptionHeaderSize];
    writer.PrepareEncryption(header, "right", TShowProgress::No);
    // Copied so that the reader works on its own header, as PrepareDecryption writes into the
    // buffer it is given.
    std::memcpy(copy, header, sizeof header);
    reader.PrepareDecryption(copy, "wrong");
    std::vector<uint8_t> clear = Text("some document text"), bytes = clear;
    writer.EncipherBlock(bytes.data(), bytes.size());
    reader.DecipherBlock(bytes.data(), bytes.size());
    EXPECT_NE(bytes, clear);
}

TEST(EncryptionTest, SaltsComeFreshForEveryKeySetup) {
    TEncryptionManager manager(kTestHashKey);
    uint8_t first[kEncryptionHeaderSize], second[kEncryptionHeaderSize];
    manager.PrepareEncryption(first, "same", TShowProgress::No);
    manager.PrepareEncryption(second, "same", TShowProgress::No);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 10), "987D Ttcad");
    EXPECT_NE(Hex(first + 10, 32), Hex(second + 10, 32));
}

TEST(EncryptionTest, ProgressCountsTheHashRounds) {
    std::vector<std::string> calls;
    int64_t last = 0;
    // The callbacks capture locals by reference, so they must be reset before the test returns.
    EncryptionProgress().Start = [&](const std::string& text, int64_t total) {
        calls.push_back(text + " " + std::to_string(total));
    };
    EncryptionProgress().Advance = [&](int64_t done) { last = done; };
    EncryptionProgress().End = [&] { calls.push_back("end"); };
    TEncryptionManager manager(kTestHashKey);
    uint8_t header[kEncryptionHeaderSize];
    manager.PrepareEncryption(header, "pw", TShowProgress::Yes);
    ResetEncryptionProgress();
    EXPECT_EQ(calls, (std::vector<std::string>{"Initializing encryption ... 2048", "end"}));
    EXPECT_EQ(last, 2048);
}

TEST(EncryptionTest, ScrambledStringsComeBackInTheSameRun) {
    TEncryptionManager manager(kTestHashKey);
    for (const std::string& text : {std::string(), std::string("x"), std::string("Pass word 64 \xE9\xFF"),
                                    std::string(64, 'a')}) {
        SCOPED_TRACE(text);
        const std::string scrambled = manager.EncryptString(text);
        EXPECT_EQ(scrambled.size(), text.size());
        // A very short text may by chance scramble to itself, so a difference is asked for from
        // eight characters on.
        if (text.size() >= 8) {
            EXPECT_NE(scrambled, text);
        }
        EXPECT_EQ(manager.DecryptString(scrambled), text);
    }
}

TEST(EncryptionTest, BuiltInHashKeyIsSixteenBytes) {
    const TBlock16 key = BuiltInHashKey();
    EXPECT_EQ(GetEncryptionManager().HashKey(), key);
    EXPECT_NE(key, TBlock16{});
}
