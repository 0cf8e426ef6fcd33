// The desktop's clipboard: the art of a Copy or Cut in a data object that
// gives each format's bytes whenever a reader asks (not only the first
// time), Paste as New from the clipboard's picture, and the Clipboard Save
// question at quit.
#include "gui/clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "raster/readers.h"

namespace {

// The formats in the order offered, with the clipboard format of each.
struct Offered {
  const char* mime;
  int format;
};
constexpr Offered kOffered[] = {
    {kMimeArt, kClipArt}, {kMimePostScript, kClipArt}, {kMimeSvg, kClipSvg}, {kMimeMetafile, kClipMetafile}};

// Enhanced metafiles under the names programs put them on the clipboard.
constexpr const char* kMetafileTypes[] = {kMimeMetafile, "image/emf", "application/x-emf"};
// Image files a reader of ours opens, as the clipboard may carry them.
constexpr const char* kImageTypes[] = {"image/png", "image/tiff", "image/bmp", "image/x-portable-anymap",
                                       "image/gif", "image/jpeg", "image/webp"};

int FormatOf(const QString& type) {
  for (const Offered& o : kOffered)
    if (type == QLatin1String(o.mime)) return o.format;
  return -1;
}

}  // namespace

QStringList ArtMimeData::formats() const {
  QStringList list;
  for (const Offered& o : kOffered) list << QString::fromLatin1(o.mime);
  return list;
}

bool ArtMimeData::hasFormat(const QString& type) const { return FormatOf(type) >= 0; }

QByteArray ArtMimeData::Bytes(int format) const {
  size_t size = 0;
  const uint8_t* data = ClipboardBytes(art_, format, &size);
  QByteArray bytes = data ? QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) : QByteArray();
  ReleaseClipboardBytes(art_, format);
  return bytes;
}

QVariant ArtMimeData::retrieveData(const QString& type, QMetaType) const {
  // Every request gets the bytes: a second paste, or a reader that asks for
  // another format after the first, is served like the first.
  int format = FormatOf(type);
  if (format < 0) return {};
  return Bytes(format);
}

void CopyArtToClipboard(bool cut) {
  auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
  if (cut && image) image->RefreshAll();
  ClipboardArt art{};
  if (!CopyArt(cut, &art).ok()) return;
  // The clipboard owns the data object from here; the bytes go with it.
  QApplication::clipboard()->setMimeData(new ArtMimeData(art));
  if (MainWindow* main = Main()) main->RefreshMenus();
}

QByteArray PictureBytes(const QMimeData* data) {
  if (!data) return {};
  for (const char* type : kMetafileTypes)
    if (data->hasFormat(QLatin1String(type))) {
      QByteArray bytes = data->data(QLatin1String(type));
      if (IsMetafile(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())))
        return bytes;
    }
  for (const char* type : kImageTypes)
    if (data->hasFormat(QLatin1String(type))) return data->data(QLatin1String(type));
  // Any other image Qt can give: as a PNG file's bytes.
  if (data->hasImage()) {
    QImage picture = qvariant_cast<QImage>(data->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG")) return png;
  }
  return {};
}

bool ClipboardOffersPicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return DropOffersPicture(data, dynamic_cast<const ArtMimeData*>(data) != nullptr);
}

bool DropOffersPicture(const QMimeData* data, bool fromUs) {
  if (!data || fromUs) return false;
  for (const char* type : kMetafileTypes)
    if (data->hasFormat(QLatin1String(type))) return true;
  for (const char* type : kImageTypes)
    if (data->hasFormat(QLatin1String(type))) return true;
  return data->hasImage();
}

void PasteClipboardAsNew() { OpenDroppedPicture(PictureBytes(QApplication::clipboard()->mimeData())); }

void DragArtOut(QWidget* source) {
  ClipboardArt art{};
  if (!CopyArt(false, &art).ok()) return;
  // The drag owns the data object; a target that asks for a format gets it
  // then, as often as it asks.
  auto* drag = new QDrag(source);
  drag->setMimeData(new ArtMimeData(art));
  drag->exec(Qt::CopyAction);
}

void OpenDroppedPicture(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  if (MainWindow* main = Main()) {
    main->raise();
    main->activateWindow();
  }
  PasteAsNew(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  if (MainWindow* main = Main()) {
    main->RefreshMenus();
    main->UpdateTitle();
  }
  RefreshInfoPalette();
}

void AskClipboardSave(QWidget* parent) {
  QClipboard* clipboard = QApplication::clipboard();
  auto* art = dynamic_cast<const ArtMimeData*>(clipboard->mimeData());
  if (!art) return;
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(ClipboardSaveTitle()));
  box.setText(QString::fromUtf8(ClipboardSaveText()));
  QPushButton* no = box.addButton(QString::fromUtf8(ClipboardSaveButton(kLeaveNothing)), QMessageBox::RejectRole);
  QPushButton* qv3 = box.addButton(QString::fromUtf8(ClipboardSaveButton(kLeaveQv3)), QMessageBox::AcceptRole);
  QPushButton* eps = box.addButton(QString::fromUtf8(ClipboardSaveButton(kLeaveEps)), QMessageBox::AcceptRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  QAbstractButton* chosen = box.clickedButton();
  if (chosen != qv3 && chosen != eps) {
    clipboard->clear();
    return;
  }
  // The chosen format alone, as plain data the clipboard keeps after us.
  auto* left = new QMimeData;
  left->setData(QLatin1String(chosen == qv3 ? kMimeArt : kMimePostScript), art->Bytes(kClipArt));
  clipboard->setMimeData(left);
}
