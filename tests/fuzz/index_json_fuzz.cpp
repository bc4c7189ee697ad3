// The index's JSON Lines under libFuzzer: any bytes, cut into texts at the first
// byte's value, fill the texts of a record and of the summary (paths, descriptions,
// names, commands, calls, problems); the lines written straight as text must be the
// JSON library's own writing of them, byte for byte.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "quillkit/archive_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillkit_cli;
    if (size < 1) return 0;
    std::vector<std::string> texts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == data[0])
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    std::size_t next = 0;
    auto text = [&]() -> const std::string& { return texts[next++ % texts.size()]; };

    ArchiveIndex index;
    for (std::size_t n = 0; n < 3; ++n) {
        IndexRecord& r = index.records.emplace_back();
        r.path = text();
        r.folder = text();
        r.productType = data[0];
        r.productName = text();
        r.description = text();
        r.bodyWords = size;
        r.bodyLines = texts.size();
        for (auto* list : {&r.assigns, &r.reads, &r.shellAssigns, &r.shellReads, &r.systemVariables,
                           &r.labelsDefined, &r.labelsUsed})
            list->push_back(text());
        r.commands[text()] = n;
        r.calls.push_back({calls::CallKind::Chain, text(), text(), CallStatus::Missing, 0});
        r.bodyDigest = text();
        r.problem = text();
    }
    IndexSummary& s = index.summary;
    s.macros = index.records.size();
    s.callingMissing = {0, 2};
    s.neverCalled = {1};
    s.labels.push_back({text(), {text()}, {text()}});
    s.identical = {{0, 1}};
    s.problems.push_back({text(), text()});

    constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
    std::string expected;
    for (const IndexRecord& r : index.records) expected += RecordJson(r).dump(-1, ' ', false, kReplace) + '\n';
    expected += SummaryJson(index).dump(-1, ' ', false, kReplace) + '\n';
    std::ostringstream out;
    WriteIndexJsonLines(index, out, 1);
    if (out.str() != expected) std::abort();
    return 0;
}
