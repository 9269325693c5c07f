// Room for a control's caption and the width its caption needs, in the control's font: the
// dialog base grows controls whose translated texts would be cut, and tests check the result.
#pragma once

#include <QString>

class QWidget;

namespace zo {

// Width in pixels the caption of w needs (its indicator included for check boxes and radios);
// 0 for a control without a caption of its own (edits, lists, pickers).
int CaptionWidth(const QWidget* w);
// Width the caption of w has when w is width pixels wide (-1: its current width).
int CaptionRoom(const QWidget* w, int width = -1);
// Whether w shows its whole caption at its current size: the caption's width within its room,
// or for a picture button with an image, a caption beside the image or spread over the face
// right of it (CPicButton::CaptionFitAt).
bool CaptionFits(const QWidget* w);
// The caption of w, for a check of what it shows.
QString CaptionText(const QWidget* w);

}  // namespace zo
