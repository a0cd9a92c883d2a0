/*
 * Files results under the index they will be read at, and counts how many lie there from 0 without
 * a gap. In filter mode callers number results as if none were dropped, so a result is stored at
 * its index minus the drops before it. One that comes ahead of its turn waits in m_pendingResults
 * until those drops are known.
 */
#include "corelib/thread/lyr_resultstore.h"

#include <algorithm>

namespace LYR {
namespace lyr_Private {

ResultStoreBase::ResultStoreBase() = default;
ResultStoreBase::~ResultStoreBase() = default;

int ResultStoreBase::AddResult(int index, const void* result)
{
    return InsertResultItem(index, ResultItem(result, 0));
}

int ResultStoreBase::AddResults(int index, const void* results, int vectorSize, int totalCount)
{
    if (m_filterMode && vectorSize != totalCount) {
        if (vectorSize > 0)
            InsertResultItem(index, ResultItem(results, vectorSize));
        // The dropped ones enter as a null item: index 4 with 2 kept of 5 puts a gap of 3 at index
        // 6.
        return InsertResultItem(index == -1 ? -1 : index + vectorSize,
                                ResultItem(nullptr, totalCount - vectorSize));
    }
    return InsertResultItem(index, ResultItem(results, vectorSize));
}

const ResultItem* ResultStoreBase::Find(int index, int* offset) const
{
    // Steps back to the last item that starts at or before index: with items at 0 (count 3) and 5,
    // index 2 is offset 2 in the first.
    auto it = m_results.upper_bound(index);
    if (it == m_results.begin())
        return nullptr;
    --it;
    if (index - it->first >= it->second.Count())
        return nullptr;
    if (offset)
        *offset = index - it->first;
    return &it->second;
}

void ResultStoreBase::Clear()
{
    m_results.clear();
    m_pendingResults.clear();
    m_insertIndex = 0;
    m_resultCount = 0;
    m_filteredResults = 0;
}

int ResultStoreBase::InsertResultItem(int index, const ResultItem& item)
{
    int storeIndex;
    if (m_filterMode && index != -1 && index > m_insertIndex) {
        m_pendingResults[index] = item;
        storeIndex = index;
    } else {
        storeIndex = UpdateInsertIndex(index, item.Count());
        InsertResultItemIfValid(storeIndex - m_filteredResults, item);
    }
    SyncPendingResults();
    return storeIndex;
}

int ResultStoreBase::UpdateInsertIndex(int index, int count)
{
    if (index == -1) {
        index = m_insertIndex;
        m_insertIndex += count;
    } else {
        // A late result below the insert index must not move it back.
        m_insertIndex = std::max(index + count, m_insertIndex);
    }
    return index;
}

void ResultStoreBase::InsertResultItemIfValid(int index, const ResultItem& item)
{
    if (item.IsValid()) {
        m_results[index] = item;
        SyncResultCount();
    } else {
        m_filteredResults += item.Count();
    }
}

void ResultStoreBase::SyncResultCount()
{
    // Over every stored item that continues the counted run, vector items included.
    int offset = 0;
    while (const ResultItem* item = Find(m_resultCount, &offset))
        m_resultCount += item->Count() - offset;
}

void ResultStoreBase::SyncPendingResults()
{
    while (!m_pendingResults.empty()) {
        const auto it = m_pendingResults.begin();
        // The next index due in the callers' numbering: with 3 stored and 2 dropped, only a
        // pending item at 5 can drain.
        const int index = m_resultCount + m_filteredResults;
        if (it->first != index)
            break;
        // Copied first, as the erase destroys the map's own item.
        const ResultItem item = it->second;
        m_pendingResults.erase(it);
        UpdateInsertIndex(index, item.Count());
        InsertResultItemIfValid(index - m_filteredResults, item);
    }
}

} // namespace lyr_Private
} // namespace LYR
