// launch.cpp - the pictures: the viewer program started as a child from the current
// directory, waited for, and the cursor and the mouse put back in order afterwards.
#include <stdio.h>

#include "conio.h"
#include "process.h"
#include "zibmain.h"
#include "zibmouse.h"

#ifndef ZIB_LAUNCH_TOKEN
#error "ZIB_LAUNCH_TOKEN must be defined by the build (six capital letters)"
#endif

static const char* const launchtoken = ZIB_LAUNCH_TOKEN;  // the word only the reader passes

// LaunchTable (viewer file and picture argument of pic 1..6) and ItemPic (menu 5's items to pic)
// are the issue's, made from its manifest at build time.

void ShowAPic(void) {
  if (currentmenu == 5 && currentselect >= 1 && currentselect <= 4)
    pic = ItemPic[currentselect - 1];
  ShowVGA();
  NormalText();
  DrawMainMenu();
}

// Shows picture pic. The viewer leaves text mode with a cleared screen; the child's mode
// switches reset nothing of ours but the mouse driver, which is reset and set up again here.
void ShowVGA(void) {
  short mx = 0, my = 0, button = 0;  // pointer in pixels and buttons before the launch
  char mouseflag[3];                 // Mouse as decimal text
  int result;                        // the launch's result, -1 when the viewer did not start
  const char* file = LaunchTable[pic - 1][0];

  snprintf(mouseflag, sizeof mouseflag, "%d", Mouse != 0);  // Mouse is only ever 0 or 1
  HideMouse();
  GetMouseStatus(&mx, &my, &button);
  result = spawnl(P_WAIT, file, file, LaunchTable[pic - 1][1], launchtoken, mouseflag, (char*)0);
  if (result == -1) {
    printf("ERROR: ZIB2.DAT or ZIB3.DAT does not exist, or not enough memory!\n");
    printf("press any key to continue\n");
    getch();
  }
  _setcursortype(_NOCURSOR);
  InitMouse();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(mx, my);
  ShowMouse();
}
