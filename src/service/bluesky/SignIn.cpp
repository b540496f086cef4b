// SPDX-License-Identifier: MIT
#include "service/bluesky/SignIn.h"

#include "platform/Utf8.h"
#include "service/Json.h"
#include "service/bluesky/Identity.h"
#include "service/bluesky/Xrpc.h"

#include <QLoggingCategory>

namespace {

// Off unless enabled: each step and how it ended; never the password or a token.
Q_LOGGING_CATEGORY(lcSignIn, "corvane.auth", QtWarningMsg)

using Result = CAppPasswordSignIn::Result;

// A failed step: who answered and what it said.
CAppPasswordSignIn Failure(
    CAppPasswordSignIn signIn, Result result, const QString &server, const CXrpcAnswer &answer)
{
    // The caller's result holds only if the server answered; a request without an answer is
    // Unreachable whichever step it belonged to.
    signIn.m_nResult = answer.m_bArrived ? result : Result::Unreachable;
    signIn.m_strServer = server;
    signIn.m_nStatus = answer.m_nStatus;
    // With both parts present the reason reads "error: message"; with one, that part alone; with
    // neither it is empty.
    signIn.m_strReason = answer.m_strMessage.isEmpty() ? answer.m_strError
        : answer.m_strError.isEmpty()
        ? answer.m_strMessage
        : answer.m_strError + QLatin1String(": ") + answer.m_strMessage;
    qCDebug(lcSignIn).noquote() << "sign-in:" << server << answer.Describe();
    return signIn;
}

// The handle's DID and the PDS its document names; the result stays SignedIn when both were
// found.
CAppPasswordSignIn Resolve(
    const std::atomic<bool> &stop, const CAppPasswordForm &form, const QString &handle)
{
    CAppPasswordSignIn signIn;
    // Set ahead of the steps: each failing path below overwrites it, and the caller goes on to
    // send the password only while it stands.
    signIn.m_nResult = Result::SignedIn;
    const QString entryway = QString::fromStdString(form.m_strEntryway);
    // The empty token is deliberate: there is no session yet at this point.
    const CXrpcAnswer resolved = ReadXrpcAnswer(
        SendRequest(XrpcQuery(form.m_strEntryway, "com.atproto.identity.resolveHandle",
                        { { "handle", handle } }, std::string()),
            &stop));
    signIn.m_strDid = resolved.m_body.value(QLatin1String("did")).toString();
    // A good answer without a DID is a failure as well, since each later step starts from the DID.
    if (!resolved.IsOk() || signIn.m_strDid.isEmpty()) {
        // An unknown handle is told either by its error name or by a 400 whose message contains
        // "resolve handle" in any letter case, such as "Unable to resolve handle". Another failure
        // counts as Refused.
        const bool unknown = resolved.m_strError == QLatin1String("HandleNotFound")
            || (resolved.m_nStatus == 400
                && resolved.m_strMessage.contains(
                    QLatin1String("resolve handle"), Qt::CaseInsensitive));
        return Failure(
            signIn, unknown ? Result::HandleNotFound : Result::Refused, entryway, resolved);
    }

    const QString documentUrl = DidDocumentUrl(signIn.m_strDid, form.m_strPlcDirectory);
    // The DID is of a method DidDocumentUrl doesn't handle. No further server was asked, so the
    // DID itself is named in place of one.
    if (documentUrl.isEmpty())
        return Failure(signIn, Result::BadDidDocument, signIn.m_strDid, resolved);
    // The document is a plain HTTP resource, not an XRPC method, so the request is built by hand
    // and its JSON parsed here.
    CHttpRequest request(documentUrl);
    request.m_headers.push_back("Accept: application/did+ld+json, application/json");
    const CHttpResponse document = SendRequest(request, &stop);
    const std::optional<QJsonDocument> json = ParseJson(document.m_strBody);
    if (!document.m_bArrived || document.m_nStatus != 200 || !json || !json->isObject()) {
        // Failure takes an XRPC answer, so the plain response is read as one to pass on its status
        // and error text.
        return Failure(signIn, Result::BadDidDocument, documentUrl, ReadXrpcAnswer(document));
    }
    const CDidDocumentRead read = ReadDidDocument(json->object(), signIn.m_strDid, handle);
    // The document was fetched and parsed, so this doesn't go through Failure: there is no server
    // error to report, just a document that doesn't fit the handle.
    if (read.m_nResult != CDidDocumentRead::Result::Read) {
        signIn.m_nResult = read.m_nResult == CDidDocumentRead::Result::HandleNotClaimed
            ? Result::HandleNotInDocument
            : Result::BadDidDocument;
        signIn.m_strServer = documentUrl;
        qCDebug(lcSignIn).noquote() << "sign-in: the DID document does not do:" << documentUrl;
        return signIn;
    }
    signIn.m_strPds = read.m_strPds;
    return signIn;
}

} // namespace

// Resolve must succeed before the password is put into a request, as it finds the PDS that gets
// it. The account is filled in at the very end, so a result other than SignedIn carries no tokens.
// Where Resolve succeeded, a later failure still holds the DID and PDS it found.
CAppPasswordSignIn SignInWithAppPassword(
    const std::atomic<bool> &stop, const CAppPasswordForm &form)
{
    const QString handle = HandleOf(form.m_strHandle);
    // Blank input, or a lone '@', ends here with a default result and no request sent.
    if (handle.isEmpty())
        return {};
    CAppPasswordSignIn signIn = Resolve(stop, form, handle);
    if (!signIn.IsSignedIn())
        return signIn;

    const QString pds = QString::fromStdString(signIn.m_strPds);
    const QJsonObject credentials { { QStringLiteral("identifier"), handle },
        { QStringLiteral("password"), form.m_strAppPassword.trimmed() } };
    const CXrpcAnswer session = ReadXrpcAnswer(
        SendRequest(XrpcProcedure(signIn.m_strPds, "com.atproto.server.createSession", credentials,
                        std::string()),
            &stop));
    const QJsonObject &body = session.m_body;
    const QString access = body.value(QLatin1String("accessJwt")).toString();
    const QString refresh = body.value(QLatin1String("refreshJwt")).toString();
    // Both tokens are required: CSession queries with the access token and can renew it only with
    // the refresh token.
    if (!session.IsOk() || access.isEmpty() || refresh.isEmpty()) {
        Result result = Result::Refused;
        if (session.m_strError == QLatin1String("AuthFactorTokenRequired"))
            result = Result::NeedsAppPassword;
        else if (session.m_strError == QLatin1String("AuthenticationRequired"))
            result = Result::WrongPassword;
        return Failure(signIn, result, pds, session);
    }
    // A PDS that opened another account's session would leave the handle shown and the posts read
    // belonging to different people.
    if (body.value(QLatin1String("did")).toString() != signIn.m_strDid) {
        // Replaces the SignedIn that Resolve left; returning before the account is filled drops
        // the tokens of the other account.
        signIn.m_nResult = Result::OtherAccount;
        signIn.m_strServer = pds;
        return signIn;
    }
    // The server's spelling of the handle wins over the typed one, which stands in when the answer
    // names none.
    const QString named = body.value(QLatin1String("handle")).toString();
    signIn.m_account = { named.isEmpty() ? handle : named, access, refresh };
    qCDebug(lcSignIn).noquote() << "sign-in: session opened at" << pds;
    return signIn;
}
