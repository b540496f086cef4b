// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>
#include <string>

// The application's own configuration: what the server speaks, where its API is, the version
// segment of its REST paths and the consumer credentials. Read from one corvane.conf
// (DefaultPath), each value but the kind overridable by the environment. Lines of the file are
// "name=value" (names kind, api_base, api_version, consumer_key, consumer_secret); blank lines and
// lines starting with '#' are skipped. The consumer secret may be stored sealed. None of it is
// ever written to the settings or logged.
class CAppConfig
{
public:
    // API v1 in XML with OAuth 1.0a, as the original service and GNU social speak it.
    static constexpr const char *KindTwitter = "twitter";
    // The Mastodon API: the consumer pair is the client the program registered on the server.
    static constexpr const char *KindMastodon = "mastodon";
    // The AT Protocol (Bluesky): the API base is the account's PDS; there is no consumer pair.
    static constexpr const char *KindBluesky = "bluesky";

    enum class Error {
        None,
        Unreadable,
        BadLine,
        BadKind,
        MissingApiBase,
        BadApiBase,
        BadApiVersion,
        MissingConsumerKey,
        MissingConsumerSecret,
        SealedSecretUnreadable,
    };

    // A missing file is the same as an empty one: the environment may supply everything.
    bool Load(const QString &confPath);
    bool Load() { return Load(DefaultPath()); }
    // Takes the values as the user typed them, with the rules of Load but no file or environment.
    bool Assign(const std::string &apiBase, const std::string &apiVersion,
                const std::string &consumerKey, const std::string &consumerSecret,
                const std::string &kind = KindTwitter);
    enum class SaveResult {
        Saved,
        // The file exists but cannot be read: writing would lose the user's other lines.
        Unreadable,
        // Nothing could be written, or the secret could not be sealed (it never reaches the file
        // in plain text).
        NotWritten,
    };
    // Writes the kind and the four values into confPath (mode 0600, replaced as a whole; a link is
    // written through to the file it names), the consumer secret sealed, the version segment only
    // for a kind that uses one; other lines of an existing file stay. Anything but Saved leaves
    // the file as it was.
    SaveResult Save(const QString &confPath) const;

    // $CORVANE_CONF when set; else the first corvane.conf that exists of UserPath, the system
    // configuration folders and the executable's folder; else UserPath, the file the user should
    // create.
    static QString DefaultPath();
    // The user's own file: corvane.conf in the user's configuration folder.
    static QString UserPath();
    // Where the server settings are saved, so that the next start reads them: $CORVANE_CONF when
    // set, else UserPath (which comes before the system's and the executable's files).
    static QString SavePath();
    // Moves CORVANE_API_BASE, CORVANE_CONSUMER_KEY and CORVANE_CONSUMER_SECRET out of the
    // environment into this process's memory, so no program started later (the browser) inherits
    // the consumer secret. Load reads a variable still in the environment first, then the value
    // moved here, so a reload sees what the start saw. Call before any other thread runs: the
    // environment has no lock.
    static void TakeEnvironment();

    Error GetError() const { return m_nError; }
    // A text for the user naming what is wrong and where to set it; never a value.
    QString GetErrorText() const;

    // KindTwitter unless the file names another kind.
    const std::string &GetKind() const { return m_strKind; }
    // "scheme://host[:port][/path]" without a trailing '/'; the OAuth paths lie under it. An
    // address without a scheme is taken as https.
    const std::string &GetApiBase() const { return m_strApiBase; }
    // The server's root address as the user may type it ("mastodon.social",
    // "https://example.social/"), in the form of GetApiBase; nothing when it cannot be one.
    static std::optional<std::string> NormalizeAddress(const std::string &address);
    // "1" unless configured; empty for servers whose REST paths have no version segment, and for
    // a Mastodon-API server, whose paths carry their own.
    const std::string &GetApiVersion() const { return m_strApiVersion; }
    // Where the timeline, list and account paths lie: the API base and the version segment.
    std::string GetRestBase() const;
    const std::string &GetConsumerKey() const { return m_strConsumerKey; }
    const std::string &GetConsumerSecret() const { return m_strConsumerSecret; }
    // Bluesky: where a handle is resolved (key "entryway", DefaultEntryway unless set), and the
    // directory of did:plc documents (key "plc_directory", overridden by $CORVANE_PLC_DIRECTORY,
    // DefaultPlcDirectory unless set; never written by Save). Both normalized as an address.
    const std::string &GetEntryway() const { return m_strEntryway; }
    void SetEntryway(const std::string &entryway);
    const std::string &GetPlcDirectory() const { return m_strPlcDirectory; }
    void SetPlcDirectory(const std::string &directory) { m_strPlcDirectory = directory; }
    static constexpr const char *DefaultEntryway = "https://bsky.social";
    static constexpr const char *DefaultPlcDirectory = "https://plc.directory";

private:
    bool Fail(Error error);
    bool Validate();

    std::string m_strKind = KindTwitter;
    std::string m_strApiBase;
    std::string m_strApiVersion = "1";
    std::string m_strConsumerKey;
    std::string m_strConsumerSecret;
    std::string m_strEntryway = DefaultEntryway;
    std::string m_strPlcDirectory = DefaultPlcDirectory;
    QString m_strPath;
    // Nothing loaded is nothing configured.
    Error m_nError = Error::MissingApiBase;
    int m_nBadLine = 0;
};
