#pragma once

#include <QString>

#include <string>

// The application's own configuration: where the API is and the consumer credentials. Read from
// corvane.conf next to the executable, each value overridable by the environment. Lines of the
// file are "name=value" (names api_base, consumer_key, consumer_secret); blank lines and lines
// starting with '#' are skipped. None of it is ever written anywhere or logged.
class CAppConfig
{
public:
    enum class Error {
        None,
        Unreadable,
        BadLine,
        MissingApiBase,
        BadApiBase,
        MissingConsumerKey,
        MissingConsumerSecret,
    };

    // A missing file is the same as an empty one: the environment may supply everything.
    bool Load(const QString &confPath);
    bool Load() { return Load(DefaultPath()); }
    static QString DefaultPath();
    // Moves CORVANE_API_BASE, CORVANE_CONSUMER_KEY and CORVANE_CONSUMER_SECRET out of the
    // environment into this process's memory, so no program started later (the browser) inherits
    // the consumer secret. Load reads a variable still in the environment first, then the value
    // moved here, so a reload sees what the start saw. Call before any other thread runs: the
    // environment has no lock.
    static void TakeEnvironment();

    Error GetError() const { return m_nError; }
    // A text for the user naming what is wrong and where to set it; never a value.
    QString GetErrorText() const;

    // "scheme://host[:port]" without a trailing '/'.
    const std::string &GetApiBase() const { return m_strApiBase; }
    const std::string &GetConsumerKey() const { return m_strConsumerKey; }
    const std::string &GetConsumerSecret() const { return m_strConsumerSecret; }

private:
    bool Fail(Error error);

    std::string m_strApiBase;
    std::string m_strConsumerKey;
    std::string m_strConsumerSecret;
    QString m_strPath;
    // Nothing loaded is nothing configured.
    Error m_nError = Error::MissingApiBase;
    int m_nBadLine = 0;
};
