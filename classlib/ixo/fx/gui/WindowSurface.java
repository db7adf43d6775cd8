package ixo.fx.gui;

/**
 * A surface shown in a native window: it owns the window's native side,
 * which drawing will share.
 */
public class WindowSurface {
    public final NativeWindow_ddddee nativeWindow = new NativeWindow_ddddee();
}
