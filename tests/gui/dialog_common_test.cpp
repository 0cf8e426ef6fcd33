// Dialog windows placed from the stored positions on the offscreen screen,
// and their positions recorded when they close.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "shell/prefs.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

class DialogPlaceTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    area_ = QGuiApplication::primaryScreen()->availableGeometry();
    gPrefs->flags1 |= PrefFlag::savePositions;
    *gPrefsEdit = *gPrefs;
  }
  // A 200 x 100 dialog; its position on the screen once placed.
  std::unique_ptr<QDialog> NewDialog() {
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(200, 100);
    return dialog;
  }
  QPoint Centre() const { return area_.topLeft() + QPoint((area_.width() - 200) / 2, (area_.height() - 100) / 2); }
  static void Store(int index, int left, int top) {
    for (PrefsRecord* r : {gPrefs, gPrefsEdit}) {
      r->dialogPositions[index][0] = static_cast<int16_t>(top);
      r->dialogPositions[index][1] = static_cast<int16_t>(left);
    }
  }
  static QPoint Stored(const PrefsRecord* r, int index) {
    return QPoint(r->dialogPositions[index][1], r->dialogPositions[index][0]);
  }

  QRect area_;
};

TEST_F(DialogPlaceTest, StoredPlacesAreUsedWhenTheDialogFitsThere) {
  struct Case {
    const char* what;
    int index, left, top;
    bool positionsOn;
    bool atStored;   // else centred
    bool replaced;   // the stored pair became the centred place
  } cases[] = {
      {"a stored place on the screen", 7, 60, 50, true, true, false},
      {"off every screen", 7, -2000, -1500, true, false, true},
      {"partly off the right edge", 7, 700, 50, true, false, true},
      {"never stored", 7, 0, 0, true, false, false},
      {"positions not kept", 7, 60, 50, false, false, false},
      {"the toolbox keeps its place", 0, 60, 50, false, true, false},
      {"always centred", -1, 60, 50, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gPrefs->flags1 = c.positionsOn ? PrefFlag::savePositions : 0;
    int slot = c.index < 0 ? 7 : c.index;
    Store(slot, c.left, c.top);
    auto dialog = NewDialog();
    PlaceDialog(dialog.get(), c.index);
    EXPECT_EQ(dialog->pos(), c.atStored ? QPoint(c.left, c.top) : Centre());
    EXPECT_EQ(Stored(gPrefs, slot), c.replaced ? Centre() : QPoint(c.left, c.top));
    EXPECT_EQ(Stored(gPrefsEdit, slot), Stored(gPrefs, slot));
  }
}

TEST_F(DialogPlaceTest, ClosingRecordsWhereTheDialogWas) {
  Store(13, 60, 50);
  auto dialog = NewDialog();
  PlaceDialog(dialog.get(), 13);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  dialog->move(90, 70);
  dialog->accept();
  EXPECT_EQ(Stored(gPrefs, 13), QPoint(90, 70));
  EXPECT_EQ(Stored(gPrefsEdit, 13), QPoint(90, 70));

  // Placed again (shown once more): still one recorder, and the place kept.
  PlaceDialog(dialog.get(), 13);
  EXPECT_EQ(dialog->pos(), QPoint(90, 70));
  dialog->show();
  dialog->move(110, 80);
  dialog->reject();
  EXPECT_EQ(Stored(gPrefs, 13), QPoint(110, 80));

  // While positions are not kept, a close records nothing.
  gPrefs->flags1 = 0;
  dialog->show();
  dialog->move(130, 90);
  dialog->hide();
  EXPECT_EQ(Stored(gPrefs, 13), QPoint(110, 80));

  // A dialog that is always centred has no place to record.
  gPrefs->flags1 = PrefFlag::savePositions;
  auto centred = NewDialog();
  PlaceDialog(centred.get(), -1);
  centred->show();
  centred->hide();
  EXPECT_EQ(Stored(gPrefs, 13), QPoint(110, 80));
}

TEST_F(DialogPlaceTest, PlacedDialogPlacesItselfWhenItShowsAndNamesItsHelpPage) {
  Store(2, 60, 50);
  PlacedDialog dialog(nullptr, "settings", 2);
  dialog.resize(200, 100);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("settings"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.pos(), QPoint(60, 50));
  dialog.move(75, 65);
  dialog.accept();
  EXPECT_EQ(Stored(gPrefs, 2), QPoint(75, 65));
  // Shown again, it stays where it was left.
  dialog.show();
  EXPECT_EQ(dialog.pos(), QPoint(75, 65));
  dialog.reject();
}

}  // namespace
