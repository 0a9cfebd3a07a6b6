#pragma once

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/CommandsStartup.h"
#include "commands/HotKeys.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/UserActivity.h"
#include "support/SharedServicesFixture.h"

#include <memory>
#include <string>
#include <vector>

// A fake on top of the program's configuration: every block of commands gets
// a handler that writes down the ids it runs, so that the manager answers
// for them by its tables.
class TRecordingHandler final : public TCommandHandler {
public:
    explicit TRecordingHandler(std::vector<int32_t>& ran) : m_ran(ran) {}
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back(id); }
    void ExecuteWithParam(TCommandManager&, int32_t id, const TVarCommand_Param& param) override {
        m_ran.push_back(id);
        LastParam = param;
    }
    TVarCommand_Param LastParam;

private:
    std::vector<int32_t>& m_ran;
};

class CommandsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_savedOptions = Options();
        for (int b = 0; b < kCommandBlockCount; ++b) {
            auto handler = std::make_unique<TRecordingHandler>(Ran);
            if (b == int(TCommandBlock::Value))
                ValueHandler = handler.get();
            CommandManager().SetHandler(TCommandBlock(b), std::move(handler));
        }
        SetTickCountOverride([this] { return Now; });
    }
    void TearDown() override {
        SetTickCountOverride(nullptr);
        DocShellServices().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
        Docs.clear();
        Options() = m_savedOptions;
        SharedServicesTest::TearDown();
    }

    // A headless document from RTF, made the registry's active document.
    TDoc& OpenActive(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        return doc;
    }

    std::vector<int32_t> Ran;
    TRecordingHandler* ValueHandler = nullptr;
    uint64_t Now = 1000;
    std::vector<std::unique_ptr<TDoc>> Docs;

private:
    // The tests change settings; the next test starts from the same ones.
    TOptions m_savedOptions;
};
