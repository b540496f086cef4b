// SPDX-License-Identifier: MIT
#include "integration/SimConfig.h"
#include "settings/Settings.h"
#include "ui/ListWaitDlg.h"
#include "ui/resource.h"
#include "ui/SettingDlg.h"
#include "DialogTest.h"
#include "ModalDriver.h"

#include <QJsonArray>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace DialogTest;

namespace {

// Runs the timelines list of the settings dialog against a simulator signed in to its demo
// account. The fixture reads the names and ids of the lists from the simulator itself, so the
// tests compare the dialog's rows with them and not with fixed texts. Rows 0 and 1 are the fixed
// lines, home and mentions; the fetched lists follow from row 2. The tests open the dialog, change
// check marks and read what OK stored in the settings.
class SettingDlgListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>();
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        SignInToDemoAccount(*m_pSim);
        CSettings &settings = CSettings::GetInstance();
        {
            // Taken out, changed and set back as a whole, so the members not named here keep their
            // values.
            CSettings::CTimelines timelines = settings.GetTimelines();
            timelines.m_bHome = true;
            timelines.m_bMention = false;
            settings.SetTimelines(timelines);
        }
        QJsonDocument info;
        ASSERT_EQ(m_pSim->Control("GET", QStringLiteral("/_sim/info"), {}, &info), 200);
        // Names and ids are added together, so the same index in both lists means the same list.
        for (const QJsonValue list : info.object().value(QLatin1String("lists")).toArray()) {
            m_listNames.append(list.toObject().value(QLatin1String("name")).toString());
            m_listIds.append(list.toObject().value(QLatin1String("id")).toString());
        }
    }

    // Waits for the two fixed lines, which come even when the fetch fails. A timeout ends only
    // this helper and not the test, so the tests check the row count themselves before they touch
    // an item.
    void Open(CSettingDlg &dlg)
    {
        dlg.show();
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_list->count() >= 2; }, 30000));
    }

    std::unique_ptr<ApiSim> m_pSim;
    QStringList m_listNames;
    QStringList m_listIds;
    MessageRecorder m_messages;
};

} // namespace

TEST_F(SettingDlgListsTest, ListsComeInDocumentOrderAndSavedOnesAreChecked)
{
    ASSERT_GE(m_listIds.size(), 3);
    // An id saved before is checked again; ids compare exactly.
    {
        CSettings::CTimelines timelines = CSettings::GetInstance().GetTimelines();
        // The second id is a real one with a digit added, as 120 is to 12. A comparison by prefix
        // would check the third list as well.
        timelines.m_listIds = QStringList { m_listIds.at(1), m_listIds.at(2) + "0" };
        CSettings::GetInstance().SetTimelines(timelines);
    }

    CSettingDlg dlg;
    Open(dlg);
    auto *list = Control<QListWidget>(&dlg, IDC_TIMELINES);
    ASSERT_EQ(list->count(), 2 + m_listIds.size());
    for (int i = 0; i < m_listIds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(2 + i)->text(), m_listNames.at(i));
        // Only index 1 was saved exactly, so of the fetched rows only row 3 may be checked.
        EXPECT_EQ(list->item(2 + i)->checkState(), i == 1 ? Qt::Checked : Qt::Unchecked);
    }

    // Checked later in the opposite order, saved in the order fetched.
    list->item(4)->setCheckState(Qt::Checked);
    // Row 4 is the third list and row 2 the first; the second is still checked from before. The id
    // with the added digit belongs to no row, and after this successful fetch it isn't saved
    // again.
    list->item(2)->setCheckState(Qt::Checked);
    Control<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CSettings::GetInstance().GetTimelines().m_listIds,
        (QStringList { m_listIds.at(0), m_listIds.at(1), m_listIds.at(2) }));
}

TEST_F(SettingDlgListsTest, RefusedRequestOffersOnlyTheFixedLines)
{
    // The service answers a bad token with its error document.
    CSettings::GetInstance().SetOAuthToken(QStringLiteral("not-a-token"));
    CSettingDlg dlg;
    Open(dlg);
    auto *list = Control<QListWidget>(&dlg, IDC_TIMELINES);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("ホーム"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("自分宛"));
}

TEST_F(SettingDlgListsTest, ListsThatCouldNotBeShownStayChosen)
{
    ASSERT_GE(m_listIds.size(), 2);
    // Saved in the reverse of the fetched order, so that ids kept as they were can be told from
    // ids gathered anew.
    const QStringList saved { m_listIds.at(1), m_listIds.at(0) };
    const struct
    {
        const char *name;
        // Makes the fetch fail; true when the list wait dialog must be cancelled.
        std::function<bool(ApiSim &)> spoil;
    } cases[] = {
        { "refused request",
          [](ApiSim &) {
              CSettings::GetInstance().SetOAuthToken(QStringLiteral("not-a-token"));
              return false;
          } },
        { "hung request cancelled with Escape",
          [](ApiSim &sim) {
              // True only if the fault was set. Otherwise no cancelling is arranged and the lists
              // arrive, which the row count below would show.
              return sim.SetFault(QStringLiteral("/1/*/lists.xml"), QStringLiteral("hang")) >= 0;
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Signing in again replaces the bad token of the first case, and both resets must come
        // before spoil, which would otherwise be undone.
        SignInToDemoAccount(*m_pSim);
        ASSERT_TRUE(m_pSim->ClearFaults());
        CSettings &settings = CSettings::GetInstance();
        {
            CSettings::CTimelines timelines = settings.GetTimelines();
            timelines.m_bHome = true;
            timelines.m_listIds = saved;
            settings.SetTimelines(timelines);
        }
        const bool cancel = c.spoil(*m_pSim);
        bool cancelled = false;
        if (cancel) {
            // Arranged before the dialog opens, since the wait dialog appears while it is opening.
            WhenModalShows<CListWaitDlg>([&](CListWaitDlg *wait) {
                cancelled = true;
                PressKey(wait, Qt::Key_Escape);
            });
        }

        CSettingDlg dlg;
        Open(dlg);
        // The wait dialog has to be cancelled in the hung case, and only there.
        EXPECT_EQ(cancelled, cancel);
        ASSERT_EQ(dlg.m_list->count(), 2);
        // Row 1 is the mention line. Checking it gives OK a choice to save beside the ids, which
        // have no rows to be read from.
        dlg.m_list->item(1)->setCheckState(Qt::Checked);
        Control<QPushButton>(&dlg, IDOK)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(settings.GetTimelines().m_bMention);
        EXPECT_EQ(settings.GetTimelines().m_listIds, saved);
    }
}
