#pragma once

// Results of a future by index. The store keeps untyped pointers; the typed future owns
// and deletes what they point to.

#include "corelib/lyr_export.h"

#include <map>

namespace LYR {
namespace lyr_Private {

class LYR_API ResultItem
{
public:
    ResultItem() = default;
    ResultItem(const void* result, int count) : m_count(count), m_result(result) {}

    // Null marks a gap left by filtered-out results.
    [[nodiscard]] bool IsValid() const { return m_result != nullptr; }
    [[nodiscard]] bool IsVector() const { return m_count != 0; }
    [[nodiscard]] int Count() const { return m_count == 0 ? 1 : m_count; }

    int m_count = 0; // 0: one result that is not a vector
    const void* m_result = nullptr;
};

class LYR_API ResultStoreBase
{
public:
    ResultStoreBase();
    virtual ~ResultStoreBase();

    void SetFilterMode(bool enable) { m_filterMode = enable; }
    [[nodiscard]] bool FilterMode() const { return m_filterMode; }

    // -1 appends at the insert index. Both give the store index.
    int AddResult(int index, const void* result);
    int AddResults(int index, const void* results, int vectorSize, int totalCount);

    // Stored results counted from 0 without a hole.
    [[nodiscard]] int Count() const { return m_resultCount; }
    [[nodiscard]] int GetFilteredResults() const { return m_filteredResults; }
    // The item that covers a store index (a vector item covers as many consecutive indexes
    // as its count), with the index's offset inside it; null when none does.
    [[nodiscard]] const ResultItem* Find(int index, int* offset = nullptr) const;
    [[nodiscard]] bool Contains(int index) const { return Find(index) != nullptr; }

    // For the owner's deletion of the results; Clear forgets them afterwards.
    [[nodiscard]] const std::map<int, ResultItem>& GetItems() const { return m_results; }
    [[nodiscard]] const std::map<int, ResultItem>& GetPendingItems() const { return m_pendingResults; }
    void Clear();

private:
    int InsertResultItem(int index, const ResultItem& item);
    int UpdateInsertIndex(int index, int count);
    void InsertResultItemIfValid(int index, const ResultItem& item);
    void SyncResultCount();
    void SyncPendingResults();

    std::map<int, ResultItem> m_results;
    int m_insertIndex = 0;
    int m_resultCount = 0;
    bool m_filterMode = false;
    // Ordered, so that they drain in index order.
    std::map<int, ResultItem> m_pendingResults;
    int m_filteredResults = 0;
};

} // namespace lyr_Private
} // namespace LYR
