/* c-host [SETTINGS]: a minimal host of the avatar scene over its C interface. It builds the scene,
   calls a command at once, posts one to run with the next frame (as a host does from another thread),
   runs a few frames, prints every line the scene sends and destroys the scene. */
#include <stdio.h>

#include "host/include/avatar_scene.h"

static void on_message(void* user, const char* line) {
  int* count = (int*)user;
  ++*count;
  printf("callback: %s\n", line);
}

static void on_callback_message(void* user, const char* line) { printf("host channel: %s\n", line); }

int main(int argc, char** argv) {
  int lines = 0;
  avs_scene* scene = avs_scene_create(argc > 1 ? argv[1] : NULL, on_message, on_callback_message, &lines);
  if (!scene) {
    fprintf(stderr, "c-host: cannot read the settings %s\n", argv[1]);
    return 2;
  }
  /* A command on the scene manager's object, run now; its result arrives inside the call. */
  if (!avs_scene_call(scene, "AvatarSceneManager", "Echo", "now")) fprintf(stderr, "c-host: Echo was refused\n");
  /* Posting is safe from any thread; the command runs at the start of the next step. */
  avs_scene_post(scene, "AvatarSceneManager", "Echo", "from another frame");
  /* A queued JSON request, addressed to the "Api" object. */
  avs_scene_post(scene, "Api", "Request", "{\"gameObject\":\"AvatarSceneManager\",\"method\":\"Scan\",\"message\":\"\"}");
  for (int frame = 0; frame < 3; ++frame) avs_scene_step(scene, 1.0f / 60.0f);
  avs_scene_destroy(scene);
  printf("c-host: done, %d lines\n", lines);
  return lines == 3 ? 0 : 1;
}
