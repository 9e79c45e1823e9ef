package avatarscene;

import java.lang.System.Logger.Level;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.Callable;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.Executor;
import java.util.concurrent.Executors;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.ReentrantReadWriteLock;

/**
 * The avatar scene for a Java host, over the native library "avatarscene_jni".
 *
 * <p>Threads. The scene lives on one thread of its own, "avatar-scene", made with it: it is built,
 * runs its frames and is destroyed there, and nothing else touches it. {@link #send} may be called
 * from any thread: the command is queued and runs on the scene's thread before the next frame, in
 * the order the calls were made. Callback lines reach the {@link SceneBridge} through the executor
 * the host names, one at a time and in the order the results occurred, however many threads that
 * executor has.
 */
public final class AvatarScene implements AutoCloseable {
  /** The scene manager's object, which takes most host commands. */
  public static final String MANAGER = "AvatarSceneManager";
  /** The object that takes queued JSON requests ("Api", method "Request"). */
  public static final String API = "Api";
  /** Frame time of {@link #step}: 1/60 s of virtual time. */
  public static final float FRAME_TIME = 1.0f / 60.0f;

  private static final System.Logger LOG = System.getLogger("avatarscene");

  static {
    System.loadLibrary("avatarscene_jni");
  }

  private final SceneBridge bridge;
  private final Executor callbacks;
  private final ScheduledExecutorService thread;
  private final ConcurrentLinkedQueue<Runnable> lines = new ConcurrentLinkedQueue<>();
  private final AtomicBoolean delivering = new AtomicBoolean();
  private volatile Thread sceneThread;
  private volatile long handle;
  // Posting threads hold it shared; destroying the scene holds it alone, so no post outlives the scene.
  private final ReentrantReadWriteLock alive = new ReentrantReadWriteLock();
  private ScheduledFuture<?> running;

  private AvatarScene(SceneBridge bridge, Executor callbacks) {
    this.bridge = bridge;
    this.callbacks = callbacks;
    this.thread = Executors.newSingleThreadScheduledExecutor(r -> {
      Thread t = new Thread(r, "avatar-scene");
      t.setDaemon(true);
      sceneThread = t;
      return t;
    });
  }

  /**
   * Builds a scene. settingsPath may be null (defaults). Throws IllegalArgumentException when the
   * settings file cannot be read.
   */
  public static AvatarScene create(String settingsPath, SceneBridge bridge, Executor callbacks) {
    if (bridge == null || callbacks == null) throw new NullPointerException("bridge and callbacks are required");
    AvatarScene scene = new AvatarScene(bridge, callbacks);
    long h = scene.onSceneThread(() -> nativeCreate(utf8(settingsPath), scene));
    if (h == 0) {
      scene.thread.shutdownNow();
      throw new IllegalArgumentException("avatarscene: cannot read the settings " + settingsPath);
    }
    scene.handle = h;
    return scene;
  }

  /** Builds a scene whose bridge is a new instance of the host's bridge class, made without arguments. */
  public static AvatarScene create(String settingsPath, Class<? extends SceneBridge> bridgeClass, Executor callbacks)
      throws ReflectiveOperationException {
    return create(settingsPath, bridgeClass.getDeclaredConstructor().newInstance(), callbacks);
  }

  /** Queues a host command; argument null means "no argument". Any thread. */
  public void send(String object, String method, String argument) {
    if (object == null || method == null) throw new NullPointerException("object and method are required");
    byte[] o = utf8(object), m = utf8(method), a = utf8(argument);
    alive.readLock().lock();
    try {
      if (handle == 0) throw new IllegalStateException("avatarscene: the scene is closed");
      nativePost(handle, o, m, a);
    } finally {
      alive.readLock().unlock();
    }
  }

  public void send(String object, String method) {
    send(object, method, null);
  }

  /**
   * Runs frames of {@link #FRAME_TIME} on the scene's thread and returns when they are done. While
   * downloads are in flight each frame also waits up to one frame of real time for them, so that a
   * wait of N frames bounds real time as well.
   */
  public void step(int frames) {
    notInsideACallback("step");
    onSceneThread(() -> {
      for (int i = 0; i < frames; ++i) {
        nativeWaitForDownloads(handle, FRAME_TIME);
        nativeStep(handle, FRAME_TIME);
      }
      return null;
    });
  }

  /** Runs frames in real time, framesPerSecond a second, until {@link #stop}. */
  public synchronized void start(int framesPerSecond) {
    notInsideACallback("start");
    if (running != null) return;
    long period = 1_000_000_000L / Math.max(1, framesPerSecond);
    float dt = 1.0f / Math.max(1, framesPerSecond);
    running = thread.scheduleAtFixedRate(() -> nativeStep(handle, dt), 0, period, TimeUnit.NANOSECONDS);
  }

  public synchronized void stop() {
    if (running == null) return;
    running.cancel(false);
    running = null;
    onSceneThread(() -> null);  // a frame already begun ends before stop returns
  }

  /** Stops the frames and destroys the scene on its thread. Lines still queued for the host are delivered. */
  @Override
  public void close() {
    notInsideACallback("close");
    if (handle == 0) return;
    stop();
    onSceneThread(() -> {
      alive.writeLock().lock();
      try {
        nativeDestroy(handle);
        handle = 0;
      } finally {
        alive.writeLock().unlock();
      }
      return null;
    });
    thread.shutdown();
  }

  /** Called by the native library on the scene's thread for every line; channel 0 is sendMessage. */
  private void deliver(int channel, byte[] line) {
    String text = new String(line, StandardCharsets.UTF_8);
    lines.add(channel == 0 ? () -> bridge.sendMessage(text) : () -> bridge.sendCallbackMessage(text));
    schedule();
  }

  private void schedule() {
    if (!delivering.compareAndSet(false, true)) return;
    try {
      callbacks.execute(this::drain);
    } catch (RejectedExecutionException e) {
      delivering.set(false);
      LOG.log(Level.ERROR, "avatarscene: the callback executor refused work; lines wait for the next callback", e);
    }
  }

  // One drain runs at a time; a line added while it finishes is picked up by it or schedules the next.
  private void drain() {
    Runnable r;
    while ((r = lines.poll()) != null) {
      try {
        r.run();
      } catch (Throwable t) {
        LOG.log(Level.ERROR, "avatarscene: the host's bridge threw on a callback line; going on", t);
      }
    }
    delivering.set(false);
    if (!lines.isEmpty()) schedule();
  }

  // A bridge whose executor runs lines at once is called inside a frame, on the scene's thread: a
  // frame or the end of the scene must not start there. Posting (send) is fine anywhere.
  private void notInsideACallback(String what) {
    if (Thread.currentThread() == sceneThread)
      throw new IllegalStateException("avatarscene: " + what + " from inside a callback; post with send instead");
  }

  private <T> T onSceneThread(Callable<T> work) {
    try {
      if (Thread.currentThread() == sceneThread) return work.call();
      return thread.submit(work).get();
    } catch (ExecutionException e) {
      throw new IllegalStateException("avatarscene: scene thread failed", e.getCause());
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new IllegalStateException("avatarscene: interrupted", e);
    } catch (Exception e) {
      throw new IllegalStateException("avatarscene: scene thread failed", e);
    }
  }

  private static byte[] utf8(String text) {
    return text == null ? null : text.getBytes(StandardCharsets.UTF_8);
  }

  private static native long nativeCreate(byte[] settingsPath, AvatarScene owner);

  private static native void nativeDestroy(long handle);

  private static native void nativePost(long handle, byte[] object, byte[] method, byte[] argument);

  private static native void nativeStep(long handle, float dt);

  private static native boolean nativeWaitForDownloads(long handle, double seconds);
}
