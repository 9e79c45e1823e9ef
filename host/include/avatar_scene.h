/* C interface of the avatar scene, for host apps (and the JNI bridge). */
#ifndef AVATAR_SCENE_H
#define AVATAR_SCENE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct avs_scene avs_scene;

/* Receives one line from the scene (a callback line for send_message). */
typedef void (*avs_line_fn)(void* user, const char* line);

/* Builds a scene. settings_path may be NULL (defaults). Returns NULL when the settings file cannot
   be read, or when the VMC receiver or sender it asks for cannot start. The two functions are the host bridge's "sendMessage" and "sendCallbackMessage". */
avs_scene* avs_scene_create(const char* settings_path, avs_line_fn send_message, avs_line_fn send_callback_message,
                            void* user);
void avs_scene_destroy(avs_scene* scene);

/* Calls a host command now, on the scene's thread. argument NULL means "no argument". Returns 0 when
   the object or the command does not exist (the reason goes to the log), 1 otherwise. */
int avs_scene_call(avs_scene* scene, const char* object, const char* method, const char* argument);

/* Queues a host command from any thread; it runs at the start of the next avs_scene_step. */
void avs_scene_post(avs_scene* scene, const char* object, const char* method, const char* argument);

/* Runs one frame of dt seconds, after the posted commands (then the VMC sender sends, if set). */
void avs_scene_step(avs_scene* scene, float dt);

/* While downloads are in flight, waits up to `seconds` of real time for network activity and
   returns 1; returns 0 at once when none is in flight. A host that runs frames faster than real time
   (tests, batch work) calls it before each step, so that waiting N frames also bounds real time. */
int avs_scene_wait_for_downloads(avs_scene* scene, double seconds);

#ifdef __cplusplus
}
#endif

#endif
