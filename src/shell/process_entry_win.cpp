// The process entry: one application object, created, run and destroyed on the entry's stack.
#include "scene/fireworks_scene.h"

int WINAPI WinMain(HINSTANCE moduleInstance, HINSTANCE, LPSTR, int) {
  FireworksScene application;
  application.Create(moduleInstance);
  return application.Run();
}
