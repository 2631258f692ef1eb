// pictures.h - the viewer's three pictures and their palettes.
//
// Defined by the picture set linked into a build (ZIB2: set A, ZIB3: set B), generated at
// build time by content/pictures. A picture is stored column by column: the pixel in column x
// and row y is Pic[x][y], byte x * 200 + y. A palette holds 256 entries of red, green and blue,
// each a 6-bit intensity 0..63 as the VGA colour registers take it.
#pragma once

extern const unsigned char Pic1[320][200];  // picture 1 of the set
extern const unsigned char Pic2[320][200];  // picture 2 of the set
extern const unsigned char Pic3[320][200];  // picture 3 of the set
extern const unsigned char PicPal1[768];    // palette of Pic1
extern const unsigned char PicPal2[768];    // palette of Pic2
extern const unsigned char PicPal3[768];    // palette of Pic3
