// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "integration/SimConfig.h"
#include "twitter/ListReader.h"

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
    }

    std::string Token() const { return m_pSim->AccessToken().toStdString(); }
    std::string TokenSecret() const { return m_pSim->AccessTokenSecret().toStdString(); }

    std::unique_ptr<ApiSim> m_pSim;
    std::shared_ptr<const CAppConfig> m_pConfig;
    const std::atomic<bool> m_stop { false };
};

TEST_P(AnswerSizeTest, AnswersLargerThanTheirKindAreRefused)
{
    const ApiSim::Flavour flavour = GetParam();
    const QString api = m_pSim->ApiBase().section(u'/', 3).prepend(u'/');
    const QString rest = m_pSim->RestBase().section(u'/', 3).prepend(u'/');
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
          [&] { return CAuthorization::RequestToken(*m_pConfig, m_stop).has_value(); } },
        { "access token", api + QStringLiteral("/oauth/access_token"), true, true, 0.06, 0.07,
          [&] {
              const auto request = CAuthorization::RequestToken(*m_pConfig, m_stop);
              return request
                  && CAuthorization::FetchAccessToken(
                         *m_pConfig, *request,
                         m_pSim->Pin(QString::fromStdString(request->m_strToken)), m_stop)
                         .has_value();
          } },
        { "account", rest + QStringLiteral("/account/verify_credentials.xml"), false, true, 0.06, 0.07,
          [&] {
              return !CAuthorization::FetchScreenName(*m_pConfig, Token(), TokenSecret(), m_stop)
                          .isEmpty();
          } },
        { "lists", rest + QStringLiteral("/*/lists.xml"), true, false, 1, 1.01,
          [&] {
              return FetchLists(m_stop, *m_pConfig, m_pSim->ScreenName().toStdString(), Token(),
                                TokenSecret())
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
                             return info.param == ApiSim::Flavour::GnuSocial ? "GnuSocial"
                                                                             : "Twitter";
                         });

} // namespace
