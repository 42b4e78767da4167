#include "video/bitmap.h"

Bitmap bitmap;
