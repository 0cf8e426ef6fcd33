// The figures of the Info palette: the paint of the selected paths, the
// counts of the selection and of the whole artwork, and the pixel image's
// mode, size and resolution, each as the text its field shows. The palette
// window (gui/) only puts these texts in place.
#pragma once

#include <string>

struct InfoFigures {
  // Selection
  std::string fill, stroke, weight, selectedPaths, selectedPoints;
  // Artwork
  std::string paths, points, colors;
  // Template (the pixel image)
  std::string mode, width, height, imageSize, resolution;
};

// Every field for the records as they are now.
InfoFigures ComputeInfoFigures();
// The text of one side of a path's paint (role 0 fill, 1 stroke) as the
// palette shows it: "None", "White", "50% Black", "Process White",
// "50M 100K ", a custom color's name with its tint.
std::string PaintText(int kind, const unsigned char color[4], int tint, int custom);
