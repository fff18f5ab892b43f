#pragma once
// Internal to the platform: a table of named entries (backend factories, bench commands) that
// later parts of the program add to while worker threads look entries up.
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

template <class Entry>
class NamedRegistry {
public:
    NamedRegistry(std::initializer_list<std::pair<const std::string, Entry>> builtIn) : m_entries(builtIn) {}

    // Adds the entry, or replaces the one of that name.
    void Set(const std::string& name, Entry entry)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries[name] = std::move(entry);
    }

    // A copy, so that the caller runs it without the lock held; an empty entry for an unknown name.
    Entry Find(const std::string& name) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entries.find(name);
        return it != m_entries.end() ? it->second : Entry();
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};
