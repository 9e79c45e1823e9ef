import avatarscene.AvatarScene;
import avatarscene.SceneBridge;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A Java host of the avatar scene: loads the native library, initialises the sample catalogue over
 * loopback HTTP, loads the example avatar, sends live input from a second thread at 60 a second
 * while the scene runs in real time, and checks the callback lines it receives.
 * Usage: SceneHostTest CATALOGUE_URL SETTINGS_FILE. Exits 0 when every check holds.
 */
public final class SceneHostTest {
  static final String M = AvatarScene.MANAGER;
  static final String AVATAR =
      "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
          + "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
          + "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:Hair,hair_f_0002,hair_f_0002.prefab";

  /** Records every line; notes a line delivered off the host's callback threads or while another runs. */
  static final class Recorder extends SceneBridge {
    final LinkedBlockingQueue<String> lines = new LinkedBlockingQueue<>();
    final AtomicInteger inside = new AtomicInteger();
    volatile String fault;

    @Override
    public void sendMessage(String message) {
      if (inside.incrementAndGet() != 1) fault = "two callbacks at once: " + message;
      if (!Thread.currentThread().getName().startsWith("host-callbacks")) fault = "callback on " + Thread.currentThread().getName();
      lines.add(message);
      inside.decrementAndGet();
      if (message.endsWith(";Echo;throw;throw")) throw new IllegalStateException("a host bug inside a callback");
    }

    @Override
    public void sendCallbackMessage(String message) {
      lines.add("callback:" + message);
    }
  }

  static int failures = 0;
  static final List<String> seen = new ArrayList<>();

  static void check(boolean ok, String what) {
    if (!ok) {
      ++failures;
      System.err.println("FAILED: " + what);
    }
  }

  /** Runs frames (at most maxFrames) until the line arrives; lines before it are skipped. */
  static boolean await(AvatarScene scene, Recorder rec, String line, int maxFrames) throws InterruptedException {
    for (int frame = 0; frame <= maxFrames; ++frame) {
      String got;
      // Lines are delivered on the host's executor, a little after the frame that produced them.
      while ((got = rec.lines.poll(frame == maxFrames ? 10 : 0, TimeUnit.SECONDS)) != null) {
        seen.add(got);
        if (got.equals(line)) return true;
      }
      if (frame < maxFrames) scene.step(1);
    }
    System.err.println("no line \"" + line + "\" after " + maxFrames + " frames; seen: " + seen);
    return false;
  }

  public static void main(String[] args) throws Exception {
    String url = args[0], settings = args[1];
    AtomicInteger threads = new AtomicInteger();
    // A pool of three threads: the scene still delivers one line at a time, in order.
    ExecutorService host = Executors.newFixedThreadPool(3, r -> new Thread(r, "host-callbacks-" + threads.incrementAndGet()));
    Recorder rec = new Recorder();
    AvatarScene scene = AvatarScene.create(settings, rec, host);

    scene.send(M, "InitAssetBundle", url);
    check(await(scene, rec, "Complete;" + M + ";InitAssetBundle;" + url + ";Success", 600), "InitAssetBundle");
    scene.send(M, "LoadAvatarModel", AVATAR);
    check(await(scene, rec, "Complete;" + M + ";LoadAvatarModel;" + AVATAR + ";Success", 600), "LoadAvatarModel");
    scene.send(M, "SetTrackerActive", "true");

    // Live input from a second thread at 60 a second while the scene runs in real time, with an
    // Echo after each frame's values: the echoes come back in the order they were sent.
    scene.start(60);
    Thread live = new Thread(() -> {
      long next = System.nanoTime();
      for (int i = 0; i < 60; ++i) {
        float t = i / 60.0f;
        scene.send(M, "SetEyeSync", String.format(java.util.Locale.ROOT, "%.3f,%.3f", t, 1 - t));
        scene.send(M, "SetMouthWeight_A", String.format(java.util.Locale.ROOT, "%.3f", t));
        scene.send(M, "SetMouthWeight_O", "NaN");  // refused by the scene, never applied
        scene.send(M, "SetMouthClose");
        scene.send(M, "Echo", "live-" + i);
        next += 1_000_000_000L / 60;
        long wait = next - System.nanoTime();
        if (wait > 0) {
          try {
            TimeUnit.NANOSECONDS.sleep(wait);
          } catch (InterruptedException e) {
            return;
          }
        }
      }
    }, "live-input");
    live.start();
    live.join();
    scene.stop();
    for (int i = 0; i < 60; ++i) check(await(scene, rec, "Info;" + M + ";Echo;live-" + i + ";live-" + i, 30), "echo " + i);

    // A bridge that throws inside a callback: logged, and the next lines still arrive.
    scene.send(M, "Echo", "throw");
    scene.send(M, "Echo", "after");
    check(await(scene, rec, "Info;" + M + ";Echo;throw;throw", 10), "the line that throws");
    check(await(scene, rec, "Info;" + M + ";Echo;after;after", 10), "a line after a callback threw");

    // A queued request through the Api object, and text beyond ASCII both ways.
    scene.send(AvatarScene.API, "Request", "{\"gameObject\":\"" + M + "\",\"method\":\"Scan\",\"message\":\"\"}");
    check(await(scene, rec, "Info;" + M + ";Scan;Scan;slots:1,exists:1,actives:1", 10), "Scan through Api.Request");
    String text = "h\u00e9llo \u2713 \ud834\udd1e";
    scene.send(M, "Echo", text);
    check(await(scene, rec, "Info;" + M + ";Echo;" + text + ";" + text, 10), "UTF-8 round trip");

    // Posts from several threads at once all arrive.
    Thread[] senders = new Thread[4];
    for (int s = 0; s < senders.length; ++s) {
      final int id = s;
      senders[s] = new Thread(() -> { for (int i = 0; i < 50; ++i) scene.send(M, "Echo", "t" + id + "-" + i); });
      senders[s].start();
    }
    for (Thread t : senders) t.join();
    java.util.Set<String> last = new java.util.HashSet<>();
    for (int s = 0; s < senders.length; ++s) last.add("Info;" + M + ";Echo;t" + s + "-49;t" + s + "-49");
    int from = seen.size();
    scene.send(M, "Echo", "done");
    check(await(scene, rec, "Info;" + M + ";Echo;done;done", 10), "the line after the threads' posts");
    check(seen.subList(from, seen.size()).containsAll(last), "the last post of every thread");

    scene.close();
    boolean refused = false;
    try {
      scene.send(M, "Echo", "late");
    } catch (IllegalStateException e) {
      refused = true;
    }
    check(refused, "a send after close is refused");
    try {
      AvatarScene.create("/nonexistent/settings.json", SceneBridge.class, host).close();
      check(false, "a missing settings file is refused");
    } catch (IllegalArgumentException e) {
      // expected
    }
    host.shutdown();
    host.awaitTermination(10, TimeUnit.SECONDS);
    check(rec.fault == null, String.valueOf(rec.fault));
    System.out.println(failures == 0 ? "ok" : failures + " checks failed");
    System.exit(failures == 0 ? 0 : 1);
  }
}
