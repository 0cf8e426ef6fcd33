// The Open dialog: Qt's own file dialog (not the desktop's, so that the
// downsampling box can sit in it) with the filters of the readers, starting
// in the folder of the last file opened, the box unticked every time.
#include "gui/dialogs/open_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include "core/records.h"
#include "gui/dialogs/dialog_common.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "shell/flow.h"

int RunOpenImageDialog(OpenImageRequest* request) {
  QFileDialog dialog(static_cast<QWidget*>(gDocument->mainWindow), QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("openImage"));  // its help page
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  QStringList filters;
  for (int i = 0; i < kOpenImageFilterCount; ++i) filters << QString::fromStdString(OpenImageFilterText(i));
  dialog.setNameFilters(filters);
  if (request->initialFolder && request->initialFolder[0])
    dialog.setDirectory(QString::fromUtf8(request->initialFolder));
  auto* box = new QCheckBox(QString::fromUtf8(request->downsampleLabel), &dialog);
  box->setObjectName(QStringLiteral("downsample"));
  box->setChecked(request->downsample);
  // Below the name and type rows, across the whole dialog.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
  if (dialog.exec() != QDialog::Accepted) return 0;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return 0;
  if (!CopyName(request->path, chosen.first().toUtf8().constData())) {
    ShowWarning(kStrNameTooLong);
    return 0;
  }
  request->downsample = box->isChecked();
  return 1;
}
