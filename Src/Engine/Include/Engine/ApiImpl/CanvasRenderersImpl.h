#pragma once
// The canvas renderers the SDK produces besides the basic shapes renderer: the video frame
// renderer, which lives with the API extensions.
#include <APIExtensions/BufferRenderer.h>
