// The native half of the Java package avatarscene: class avatarscene.AvatarScene's native methods
// over the C ABI. Texts cross as UTF-8 byte arrays (JNI's own string encoding is modified UTF-8,
// which differs for NUL and characters beyond the basic plane).
//
// Threading: nativeCreate, nativeStep, nativeWaitForDownloads and nativeDestroy run on the scene's
// thread (a Java thread the Java side owns); callback lines are handed to the Java object on that
// thread, inside nativeStep. nativePost may be called from any thread.
#include <jni.h>

#include <string>
#include <string_view>

#include "engine/log/Debug.h"
#include "host/include/avatar_scene.h"

namespace {

struct JavaScene {
  JavaVM* vm = nullptr;
  jobject owner = nullptr;  // global reference to the AvatarScene
  jmethodID deliver = nullptr;
  avs_scene* scene = nullptr;
};

// Copies a Java byte array for the length of one call; empty when the array is null.
class Bytes {
 public:
  Bytes(JNIEnv* env, jbyteArray array) : env_(env), array_(array) {
    if (array_) data_ = env_->GetByteArrayElements(array_, nullptr), size_ = env_->GetArrayLength(array_);
  }
  ~Bytes() {
    if (data_) env_->ReleaseByteArrayElements(array_, data_, JNI_ABORT);
  }
  std::string text() const {
    std::string out;
    CopyTo(out);
    return out;
  }
  // NUL-terminated in `out`, reusing its capacity.
  const char* CopyTo(std::string& out) const {
    out.assign(data_ ? reinterpret_cast<const char*>(data_) : "", data_ ? size_ : 0);
    return out.c_str();
  }
  bool present() const { return data_ != nullptr; }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  jbyte* data_ = nullptr;
  jsize size_ = 0;
};

// Hands one line to AvatarScene.deliver(int channel, byte[] line). A Java exception (out of memory)
// is logged and cleared: it never unwinds into the scene.
void Deliver(JavaScene* js, int channel, const char* line) {
  JNIEnv* env = nullptr;
  if (js->vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || !env) {
    engine::Debug::LogError("avatarscene JNI: callback on a thread that is not attached to the Java VM; dropped");
    return;
  }
  const std::string_view text(line ? line : "");
  jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
  if (bytes) {
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    env->CallVoidMethod(js->owner, js->deliver, static_cast<jint>(channel), bytes);
    env->DeleteLocalRef(bytes);
  }
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::Debug::LogError("avatarscene JNI: a Java exception while delivering a callback line; the line is lost");
  }
}

void SendMessage(void* user, const char* line) { Deliver(static_cast<JavaScene*>(user), 0, line); }
void SendCallbackMessage(void* user, const char* line) { Deliver(static_cast<JavaScene*>(user), 1, line); }

JavaScene* FromHandle(jlong handle) { return reinterpret_cast<JavaScene*>(static_cast<intptr_t>(handle)); }

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_avatarscene_AvatarScene_nativeCreate(JNIEnv* env, jclass, jbyteArray settingsPath,
                                                                  jobject owner) {
  auto* js = new JavaScene();
  env->GetJavaVM(&js->vm);
  jclass type = env->GetObjectClass(owner);
  js->deliver = env->GetMethodID(type, "deliver", "(I[B)V");
  env->DeleteLocalRef(type);
  if (!js->deliver) {  // NoSuchMethodError stays pending for the Java caller
    delete js;
    return 0;
  }
  js->owner = env->NewGlobalRef(owner);
  const Bytes path(env, settingsPath);
  const std::string pathText = path.text();
  js->scene = avs_scene_create(path.present() ? pathText.c_str() : nullptr, SendMessage, SendCallbackMessage, js);
  if (!js->scene) {
    env->DeleteGlobalRef(js->owner);
    delete js;
    return 0;
  }
  return static_cast<jlong>(reinterpret_cast<intptr_t>(js));
}

JNIEXPORT void JNICALL Java_avatarscene_AvatarScene_nativeDestroy(JNIEnv* env, jclass, jlong handle) {
  JavaScene* js = FromHandle(handle);
  if (!js) return;
  avs_scene_destroy(js->scene);
  env->DeleteGlobalRef(js->owner);
  delete js;
}

JNIEXPORT void JNICALL Java_avatarscene_AvatarScene_nativePost(JNIEnv* env, jclass, jlong handle, jbyteArray object,
                                                              jbyteArray method, jbyteArray argument) {
  JavaScene* js = FromHandle(handle);
  if (!js || !object || !method) return;
  // Live input arrives many times a frame: the texts go through buffers each posting thread keeps.
  thread_local std::string objectText, methodText, argumentText;
  const Bytes o(env, object), m(env, method), a(env, argument);
  avs_scene_post(js->scene, o.CopyTo(objectText), m.CopyTo(methodText), a.present() ? a.CopyTo(argumentText) : nullptr);
}

JNIEXPORT void JNICALL Java_avatarscene_AvatarScene_nativeStep(JNIEnv*, jclass, jlong handle, jfloat dt) {
  if (JavaScene* js = FromHandle(handle)) avs_scene_step(js->scene, dt);
}

JNIEXPORT jboolean JNICALL Java_avatarscene_AvatarScene_nativeWaitForDownloads(JNIEnv*, jclass, jlong handle,
                                                                               jdouble seconds) {
  JavaScene* js = FromHandle(handle);
  return js && avs_scene_wait_for_downloads(js->scene, seconds) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
