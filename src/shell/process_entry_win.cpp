// The process entry: one application object, created, run and destroyed on the entry's stack.
#include "shell/saver_app.h"

int WINAPI WinMain(HINSTANCE moduleInstance, HINSTANCE, LPSTR, int) {
  SaverApp application;
  application.Create(moduleInstance);
  return application.Run();
}
