#pragma once
// Dialog "Real Media Options": the target audiences, the audio format and
// the video quality. Laid out in dialog units of its font, as designed.
//
// The dialog works on a copy of the options; OK hands the copy back, Cancel
// and closing leave the caller's options as they were.

#include <QDialog>

#include "realmedia_options.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace vellum::streamout {

// Control ids of the dialog, kept as object names of the widgets.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdFirstAudience = 1000; // 1000..1006 in audience order
inline constexpr int kIdAudioFormat = 1007;
inline constexpr int kIdVideoQuality = 1008;
inline constexpr int kIdSingleRate = 1009;
inline constexpr int kIdMultiRate = 1010;

class RealMediaOptionsDialog : public QDialog {
public:
    explicit RealMediaOptionsDialog(const RealMediaOptions& options, QWidget* parent = nullptr);

    const RealMediaOptions& options() const { return options_; }

    QCheckBox* audience_box(int index) const { return audiences_[index]; }
    QComboBox* audio_format_list() const { return audio_format_; }
    QComboBox* video_quality_list() const { return video_quality_; }
    QRadioButton* rate_button(bool multi) const { return multi ? multi_rate_ : single_rate_; }

private:
    void ReadControls();
    void ShowOptions();
    void OnAudienceClicked(int index);
    void OnRateClicked();

    RealMediaOptions options_;
    QCheckBox* audiences_[kAudienceCount] = {};
    QComboBox* audio_format_ = nullptr;
    QComboBox* video_quality_ = nullptr;
    QRadioButton* single_rate_ = nullptr;
    QRadioButton* multi_rate_ = nullptr;
    bool showing_ = false; // the dialog is setting its controls itself
};

} // namespace vellum::streamout
