// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <map>

// A map from text (compared exactly) to objects it owns: clearing or destroying the map deletes
// every value. Lookups hand out borrowed pointers that stay valid until the entry is removed.
template<typename T>
class CAutoDeletePtrStringMap
{
public:
    T *Lookup(const QString &key) const
    {
        const auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : it->second.get();
    }

    // Replaces (and deletes) an earlier value of the same key.
    T *SetAt(const QString &key, std::unique_ptr<T> value)
    {
        T *stored = value.get();
        m_map.insert_or_assign(key, std::move(value));
        return stored;
    }

    void RemoveAll() { m_map.clear(); }

    std::size_t GetCount() const { return m_map.size(); }
    bool IsEmpty() const { return m_map.empty(); }

private:
    std::map<QString, std::unique_ptr<T>> m_map;
};
