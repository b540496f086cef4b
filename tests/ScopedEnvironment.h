// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <utility>
#include <vector>

// Sets (or, for a null value, clears) environment variables for the life of the object and puts
// them back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            m_saved.push_back({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
            if (value != nullptr)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->set)
                qputenv(saved->name, saved->value);
            else
                qunsetenv(saved->name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};
