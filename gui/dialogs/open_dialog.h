// File > Open's dialog: a file dialog with the readers' filters and the box
// "Downsample Color and Grayscale 2:1", over the shell's model
// (PickImageFile, shell/flow.h), which remembers the folder and sets the
// downsampling flag.
#pragma once

struct OpenImageRequest;

// The dialog itself, installed as gOpenImageDialog: 1 with a file chosen
// (its path and the box's state in `request`), 0 when cancelled.
int RunOpenImageDialog(OpenImageRequest* request);
