#include "xref/reference_scanner.h"

#include "common/macro_word.h"

namespace xref {

using namespace quillkit;

std::optional<std::string> RecordedName(std::uint16_t word, const NameLookup& names) {
    std::optional<std::string> name = BraceName(word, names, kListingDecoding);
    if (!name && IsListKind(MacroWord(word).Kind())) name = kUnknownName;
    return name;
}

ReferenceScanner::ReferenceScanner(ReferenceRecorder& recorder) : recorder_(recorder) {}

void ReferenceScanner::Feed(std::uint16_t word, std::string_view text, const std::string* name, LookAhead& ahead) {
    MacroWord w(word);
    WordKind kind = w.Kind();
    if (kind == WordKind::PlainChar) {
        switch (w.Value()) {
            case 0:
            case 9:
            case 10:
            case 13:
            case 32:
                // Layout and typed spaces are no part of a name.
                return;
            case 126:
                Tilde(ahead);
                state_.pendingName.Clear();
                return;
            default:
                state_.pendingName.Append(text);
                return;
        }
    }
    if (kind == WordKind::ExtendedChar) {
        state_.pendingName.Append(text);
        return;
    }
    // A key, a command or a parameterised element (recorded unless the name table does
    // not name its class).
    if (name != nullptr) recorder_.RecordKey(word, *name, state_.inComment);
    state_.pendingName.Clear();
    if (kind == WordKind::Command) CommandEffects(w.Value());
    // Key 8 of the third key list asks for a system variable.
    if (kind == WordKind::KeyList82 && w.Value() == 8) state_.systemPending = true;
}

void ReferenceScanner::RecordPending(Section section) {
    if (!state_.pendingName.IsEmpty()) recorder_.Record(section, state_.pendingName.View(), state_.inComment);
}

void ReferenceScanner::CommandEffects(std::uint8_t code) {
    switch (RoleOfCommand(code)) {
        case ArgumentRole::Variable: state_.globalPending = true; break;
        case ArgumentRole::SystemVariable: state_.systemPending = true; break;
        case ArgumentRole::ShellVariable: state_.shellPending = true; break;
        case ArgumentRole::Label: state_.labelPending = true; break;
        case ArgumentRole::CalledMacro: state_.macroFilePending = true; break;
        case ArgumentRole::CaseList:
            state_.caseMode = true;
            state_.caseStep = 1;
            break;
        case ArgumentRole::Comment: state_.inComment = true; break;
        case ArgumentRole::None: break;
    }
}

// The first request that the tilde answers, and only that one.
void ReferenceScanner::Tilde(LookAhead& ahead) {
    ScanState& s = state_;
    if (s.globalPending) {
        RecordPending(Section::GlobalVariables);
        s.globalPending = false;
    } else if (s.systemPending) {
        RecordPending(Section::SystemVariables);
        s.systemPending = false;
    } else if (s.shellPending) {
        RecordPending(Section::ShellVariables);
        s.shellPending = false;
    } else if (s.labelPending && !s.caseMode) {
        RecordPending(Section::Labels);
        s.labelPending = false;
    } else if (s.macroFilePending) {
        RecordPending(Section::MacroFiles);
        s.macroFilePending = false;
    } else if (s.inComment) {
        s.inComment = false;
    } else if (s.caseMode) {
        CaseStep(ahead);
    }
}

// In a case list the first tilde ends the expression; after it the tildes end a value
// and a label by turns. A tilde that follows the tilde of a label closes the list.
void ReferenceScanner::CaseStep(LookAhead& ahead) {
    ScanState& s = state_;
    if (s.caseStep == 1) {
        s.labelPending = false;
    } else if (s.caseStep % 2 == 1) {
        RecordPending(Section::Labels);
        if (ahead.TildeFollows()) s.caseMode = false;
        s.labelPending = false;
    }
    ++s.caseStep;
}

}  // namespace xref
