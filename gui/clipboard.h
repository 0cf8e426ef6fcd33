// The desktop's clipboard and drag and drop of art: the copied or dragged
// art offered in every format (our own type, PostScript, SVG, enhanced
// metafile), each handed to a reader only when it asks and as often as it
// asks; Paste as New; the Clipboard Save question at quit.
#pragma once

#include <QMimeData>
#include <QStringList>

#include "shell/clipboard.h"

class QWidget;

// The MIME types of copied art, by clipboard format (ClipFormat); clipboard
// art goes out under two.
inline constexpr char kMimeArt[] = "application/x-quenda-qv3";
inline constexpr char kMimePostScript[] = "application/postscript";
inline constexpr char kMimeSvg[] = "image/svg+xml";
inline constexpr char kMimeMetafile[] = "image/x-emf";

// The art of one Copy, Cut or drag, owned by the data object: its bytes go
// when the clipboard lets go of it.
class ArtMimeData : public QMimeData {
 public:
  explicit ArtMimeData(const ClipboardArt& art) : art_(art) {}
  ~ArtMimeData() override { FreeClipboardArt(&art_); }
  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;
  // The bytes of one leaves the others in place for the next request.
  QByteArray Bytes(int format) const;

 protected:
  QVariant retrieveData(const QString& type, QMetaType preferred) const override;

 private:
  ClipboardArt art_;
};

// Copy (cut false) and Cut: the selected paths onto the clipboard.
void CopyArtToClipboard(bool cut);
// Paste as New from the clipboard's picture: an enhanced metafile, or else
// an image (PNG, TIFF, any image Qt reads).
void PasteClipboardAsNew();
// Whether the clipboard holds a picture Paste as New opens.
bool ClipboardOffersPicture();
// The picture data of a drop or the clipboard as bytes a reader opens: an
// enhanced metafile or an image file's bytes; empty when there is none.
QByteArray PictureBytes(const QMimeData* data);
// Drag and drop. A drag of the selected art out of the image window offers
// the formats of Copy, each written when a target asks for it.
void DragArtOut(QWidget* source);
// Whether a drop brings a picture (an enhanced metafile or an image) that
// opens as a new image; never our own drag (`fromUs`), which drops nothing
// on our own windows.
bool DropOffersPicture(const QMimeData* data, bool fromUs);
// Opens dropped picture bytes (PictureBytes) as a new untitled image, after
// the open document's questions.
void OpenDroppedPicture(const QByteArray& bytes);
// At quit while the clipboard holds our art: "Clipboard Save" asks which
// format to leave there ("No" leaves nothing).
void AskClipboardSave(QWidget* parent);
