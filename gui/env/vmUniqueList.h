#pragma once
// Lists of objects the GUI thread registers by pointer (idle listeners, floating frames): each at most once,
// in registration order.

#include <algorithm>
#include <vector>

namespace vmUniqueList
{
// Appends item unless it is null or already listed; answers whether it was appended.
template <typename T> bool Add(std::vector<T*>& list, T* item)
{
    if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end())
        return false;
    list.push_back(item);
    return true;
}

template <typename T> void Remove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <typename T> bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace vmUniqueList
