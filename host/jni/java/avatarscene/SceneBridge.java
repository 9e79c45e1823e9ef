package avatarscene;

/**
 * The host's bridge object: the scene sends every callback line to {@link #sendMessage} and lines
 * meant for the host's own callback channel to {@link #sendCallbackMessage}. A host subclasses it
 * (it must keep a constructor without arguments when the scene is made from its class). Both methods
 * run on the callback executor the host gave, one line at a time, in the order the results occurred;
 * an exception thrown by them is logged and the next line is delivered as usual.
 */
public class SceneBridge {
  public SceneBridge() {}

  /** One callback line: "{type};{name};{method};{args};{msg}". */
  public void sendMessage(String message) {}

  public void sendCallbackMessage(String message) {}
}
