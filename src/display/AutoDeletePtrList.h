// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <list>
#include <memory>

// A list that owns what it holds: removing the head hands ownership to the caller,
// clearing or destroying the list deletes every element.
template<typename T>
class CAutoDeletePtrList
{
public:
    void AddTail(std::unique_ptr<T> element) { m_elements.push_back(std::move(element)); }
    void AddHead(std::unique_ptr<T> element) { m_elements.push_front(std::move(element)); }

    std::unique_ptr<T> RemoveHead()
    {
        if (m_elements.empty())
            return nullptr;
        std::unique_ptr<T> head = std::move(m_elements.front());
        m_elements.pop_front();
        return head;
    }

    // Deletes the first element that accept takes; false when it takes none.
    template<typename Accept>
    bool RemoveFirst(Accept accept)
    {
        for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
            if (accept(**it)) {
                m_elements.erase(it);
                return true;
            }
        }
        return false;
    }

    void RemoveAll() { m_elements.clear(); }

    T *GetHead() const { return m_elements.empty() ? nullptr : m_elements.front().get(); }
    T *GetTail() const { return m_elements.empty() ? nullptr : m_elements.back().get(); }
    bool IsEmpty() const { return m_elements.empty(); }
    std::size_t GetCount() const { return m_elements.size(); }

    auto begin() { return m_elements.begin(); }
    auto end() { return m_elements.end(); }
    auto begin() const { return m_elements.begin(); }
    auto end() const { return m_elements.end(); }

private:
    std::list<std::unique_ptr<T>> m_elements;
};
