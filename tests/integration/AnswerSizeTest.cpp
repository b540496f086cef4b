// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "integration/SimConfig.h"
#include "service/twitter/ListReader.h"
#include "settings/Settings.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Each kind of answer has its own limit: a server cannot make the program hold a token, an
// account or a list of lists as large as a timeline.
class AnswerSizeTest : public ::testing::TestWithParam<ApiSim::Flavour>
{
protected:
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>(GetParam());
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        m_pConfig = CAppConfigStore::GetInstance().Get();
        m_previousOpener = CAuthorization::SetUrlOpener([](const QUrl &) {});
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    // The whole authorization with the simulator's PIN; true when it ended authorized.
    bool Authorize()
    {
        CSettings::GetInstance().SetScreenName(QString());
        CAuthorization authorization;
        const CAuthorization::Result result = authorization.Run(
            [this](const CAuthorization::CPinQuestion &, QString &pin) {
                pin = m_pSim->Pin();
                return true;
            },
            [](const QString &) {},
            [](const CAuthorization::Step &step) {
                const std::atomic<bool> stop { false };
                step(stop);
                return true;
            });
        return result == CAuthorization::Result::Authorized;
    }

    std::string Token() const { return m_pSim->AccessToken().toStdString(); }
    std::string TokenSecret() const { return m_pSim->AccessTokenSecret().toStdString(); }

    std::unique_ptr<ApiSim> m_pSim;
    std::shared_ptr<const CAppConfig> m_pConfig;
    CAuthorization::UrlOpener m_previousOpener;
    const std::atomic<bool> m_stop { false };
};

TEST_P(AnswerSizeTest, AnswersLargerThanTheirKindAreRefused)
{
    const ApiSim::Flavour flavour = GetParam();
    const QString api = QUrl(m_pSim->ApiBase()).path();
    const QString rest = QUrl(m_pSim->RestBase()).path();
    const struct
    {
        const char *name;
        QString path;
        // Only GNU social answers the account's own request; its lists answer is broken.
        bool twitter;
        bool gnuSocial;
        // The biggest answer read and the smallest refused, in MiB.
        double read;
        double refused;
        std::function<bool()> answered;
    } cases[] = {
        { "request token", api + QStringLiteral("/oauth/request_token"), true, true, 0.06, 0.07,
            [&] { return Authorize(); } },
        { "access token", api + QStringLiteral("/oauth/access_token"), true, true, 0.06, 0.07,
            [&] { return Authorize(); } },
        // GNU social's access token answer does not name the account: it is asked for.
        { "account", rest + QStringLiteral("/account/verify_credentials.xml"), false, true, 0.06,
            0.07,
            [&] {
                return Authorize()
                    && CSettings::GetInstance().GetScreenName() == m_pSim->ScreenName();
            } },
        { "lists", rest + QStringLiteral("/*/lists.xml"), true, false, 1, 1.01,
            [&] {
                return FetchLists(
                    m_stop, *m_pConfig, m_pSim->ScreenName().toStdString(), Token(), TokenSecret())
                    .has_value();
            } },
    };
    for (const auto &c : cases) {
        if (!(flavour == ApiSim::Flavour::GnuSocial ? c.gnuSocial : c.twitter))
            continue;
        SCOPED_TRACE(c.name);
        for (const double mb : { c.read, c.refused }) {
            ASSERT_TRUE(m_pSim->ClearFaults());
            ASSERT_GE(m_pSim->SetFault(c.path, QStringLiteral("large"), { { "mb", mb } }), 0);
            EXPECT_EQ(c.answered(), mb == c.read) << mb << " MiB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Flavours, AnswerSizeTest,
    ::testing::Values(ApiSim::Flavour::Twitter, ApiSim::Flavour::GnuSocial),
    [](const ::testing::TestParamInfo<ApiSim::Flavour> &info) {
        return info.param == ApiSim::Flavour::GnuSocial ? "GnuSocial" : "Twitter";
    });

} // namespace
