// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

class CAppConfig;

// A larger lists answer is refused; past this many lists the rest of an answer is left out, so a
// server cannot fill the settings dialog without end.
inline constexpr std::size_t MaxListsBytes = 1024u * 1024;
inline constexpr qsizetype MaxLists = 1000;

// Reads a lists answer: every "list" under lists_list/lists that has both an id and a name, in
// document order, the first MaxLists of them. Nothing when the document does not parse or is no lists answer (an error
// document), so a failure can be told from an account without lists.
std::optional<CListItems> ReadLists(const QString &document);

// Requests the lists of screenName signed with the account's token pair and reads them; nothing
// when the request fails. stop is the calling worker's stop flag: it abandons the request in
// flight.
std::optional<CListItems> FetchLists(const std::atomic<bool> &stop, const CAppConfig &config,
                                     const std::string &screenName, const std::string &token,
                                     const std::string &tokenSecret);
