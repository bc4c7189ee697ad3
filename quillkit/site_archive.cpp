/*
 * Works out, from a finished index, the lists a site needs beside it. They run parallel to the
 * records, so one record number reads them all.
 */
#include "quillkit/site_archive.h"

#include "quillkit/site_html.h"

namespace quillkit_cli {

SitePlan PlanSite(ArchiveIndex index, const std::vector<std::string>& sources) {
    SitePlan plan;
    plan.index = std::move(index);
    const std::vector<IndexRecord>& records = plan.index.records;
    std::string below;
    if (sources.size() == 1) {
        below = sources[0];
        while (below.size() > 1 && below.back() == '/') below.pop_back();
        below += "/";
    }
    for (const IndexRecord& record : records) {
        bool inside = !below.empty() && record.path.compare(0, below.size(), below) == 0 && record.path.size() > below.size();
        plan.shown.push_back(inside ? record.path.substr(below.size()) : record.path);
    }
    plan.pages = PageNames(plan.shown);
    plan.callers.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const CalledMacro& call : records[i].calls) {
            if (call.status != CallStatus::Archive) continue;
            std::vector<std::size_t>& callers = plan.callers[call.target];
            // Callers are visited in ascending order, so repeated calls from one macro meet at the
            // end of the list, and checking the last entry is enough to hold each caller once.
            if (callers.empty() || callers.back() != i) callers.push_back(i);
        }
    }
    plan.copyOf.assign(records.size(), kNoMacro);
    // The first of a group keeps kNoMacro: for the group 2, 5, 9, records 5 and 9 get 2.
    for (const std::vector<std::size_t>& group : plan.index.summary.identical)
        for (std::size_t k = 1; k < group.size(); ++k) plan.copyOf[group[k]] = group[0];
    return plan;
}

}  // namespace quillkit_cli
