/*
 * Builds the EPS Format dialog: three radio buttons, one per preview kind, grouped so their ids
 * are the kinds, with OK, Cancel and Help. On OK the checked button's id is written back through
 * the pointer. Help sends a made-up F1 press to the dialog, so it takes the same path as the key.
 */
#include "gui/dialogs/eps_format.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "platform/string_ids.h"

void AskHelpOf(QWidget* dialog) {
  // The program's F1 filter opens the page of the dialog the key is pressed
  // in; the Help buttons go the same way.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(dialog, &press);
}

bool ChooseEpsPreview(QWidget* parent, int16_t* preview) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("epsFormat"));
  dialog.setWindowTitle(TableText(kStrEpsFormatTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* box = new QGroupBox(TableText(kStrEpsPreview), &dialog);
  auto* boxLayout = new QVBoxLayout(box);
  // Ids are the preview kinds themselves, so checkedId gives the kind directly without mapping.
  auto* group = new QButtonGroup(&dialog);
  const int kinds[3] = {kPreviewHeaderOnly, kPreviewTiffBw, kPreviewTiffColor};
  const int labels[3] = {kStrEpsPreviewNone, kStrEpsPreviewBW, kStrEpsPreviewColor};
  for (int k = 0; k < 3; ++k) {
    auto* radio = new QRadioButton(TableText(labels[k]), box);
    radio->setObjectName(QStringLiteral("preview%1").arg(kinds[k]));
    group->addButton(radio, kinds[k]);
    boxLayout->addWidget(radio);
    // A starting value that matches no kind and is not a TIFF preview checks the first,
    // header-only, button.
    radio->setChecked(kinds[k] == *preview || (k == 0 && !IsTiffPreview(*preview)));
  }
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                       &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [&dialog] { AskHelpOf(&dialog); });
  layout->addWidget(buttons);
  // Cancel, Escape or closing the window returns before the write, leaving the caller's value
  // untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  *preview = static_cast<int16_t>(group->checkedId());
  return true;
}
