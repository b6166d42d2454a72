/*
 * Maps extensions to formats, imports BMP or JPEG bytes as a fresh one-layer document, and encodes
 * the composite for saving. Import decodes before touching the document. It then resizes the
 * paper, restarts history stream 0 with a PaperNew, copies the picture into layer 0 and
 * recomposites.
 */
#include "document/image_file.h"

#include <algorithm>
#include <cctype>

#include "raster/bmp_codec.h"
#include "raster/jpeg_codec.h"

namespace vt {

TImageFormat ImageFormatOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so dir.v1/file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TImageFormat::Unknown;
  std::string ext = path.substr(dot);
  // Upper-casing makes the match case-insensitive: photo.Jpeg is Jpeg.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  if (ext == ".WPB") return TImageFormat::Native;
  if (ext == ".BMP") return TImageFormat::Bmp;
  if (ext == ".JPG" || ext == ".JPEG") return TImageFormat::Jpeg;
  if (ext == ".WPE") return TImageFormat::EventFile;
  if (ext == ".PNG") return TImageFormat::Png;
  if (ext == ".ORA") return TImageFormat::OpenRaster;
  return TImageFormat::Unknown;
}

bool DecodePicture(std::span<const std::uint8_t> bytes, TImageFormat format, TPX& picture) {
  if (format == TImageFormat::Bmp) return LoadBMPFromMemory(picture, bytes.data(), bytes.size());
  if (format == TImageFormat::Jpeg) return LoadJPEGFromMemory(picture, bytes.data(), bytes.size());
  // Every other format fails here, Png included.
  return false;
}

bool ImportImage(TDrawDocument& document, std::span<const std::uint8_t> bytes, TImageFormat format,
                 const std::string& name) {
  TPX picture;
  if (!DecodePicture(bytes, format, picture)) return false;
  ImportDecodedPicture(document, picture, name);
  return true;
}

void ImportDecodedPicture(TDrawDocument& document, const TPX& picture, const std::string& name) {
  const std::int32_t w = std::min(picture.Width, TPaper::MaxSide);
  const std::int32_t h = std::min(picture.Height, TPaper::MaxSide);
  TPaper& paper = document.Paper;
  paper.Init(name, w, h);
  TEventPacket& history = document.StrokeStreams[0];
  history.ResetPacket();
  history.RecordPaperNew(w, h);
  // Moves the read position past the PaperNew just recorded, since Init has already set the paper
  // up at that size.
  history.Stream().SkipRead(history.Stream().Remaining());
  paper.SetExportBlocked(true);
  TPX layer;
  layer.SetSize(w, h);
  // Only w x h of the picture is copied, so a larger picture is cropped rather than scaled.
  picture.CopyRect(layer, ClipRect{w, h, 0, 0, 0, 0});
  paper.LayerManager->LoadLayerFromImage(0, layer);
  paper.LayerManager->Flow.Reset();
  paper.LayerManager->SetActive(0);
  paper.RecompositeAll();
}

bool ImportImageFile(TFileStore& store, TDrawDocument& document, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!store.ReadAll(path, kMaxImageFileBytes, bytes)) return false;
  return ImportImage(document, bytes, ImageFormatOf(path), path);
}

bool EncodeComposite(const TPaper& paper, TImageFormat format, std::uint8_t quality,
                     std::vector<std::uint8_t>& out) {
  if (format == TImageFormat::Bmp) {
    // BMP encoding returns no failure, so only JPEG can fail here; quality is used for JPEG only.
    out = EncodeBMP(paper.Composite);
    return true;
  }
  if (format == TImageFormat::Jpeg) return EncodeJPEG(paper.Composite, quality, out);
  return false;
}

bool SaveComposite(TFileStore& store, const std::string& path, const TPaper& paper, TImageFormat format,
                   std::uint8_t quality) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeComposite(paper, format, quality, bytes)) return false;
  return store.WriteDurably(path, bytes);
}

}  // namespace vt
