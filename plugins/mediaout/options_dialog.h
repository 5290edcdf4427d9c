#pragma once
// "Media Export Options": the output format and its quality.

#include <QDialog>

#include "mediaout_formats.h"

class QComboBox;

namespace vellum::mediaout {

struct MediaOutOptions {
    Format format = Format::kMp4;
    Quality quality = Quality::kGood;
};

class OptionsDialog : public QDialog {
public:
    // Formats that cannot carry a make with these kinds are shown disabled.
    OptionsDialog(const MediaOutOptions& options, bool video_present, bool audio_present,
                  QWidget* parent = nullptr);

    MediaOutOptions options() const;

    QComboBox* format_list() const { return format_; }
    QComboBox* quality_list() const { return quality_; }

private:
    QComboBox* format_;
    QComboBox* quality_;
};

} // namespace vellum::mediaout
