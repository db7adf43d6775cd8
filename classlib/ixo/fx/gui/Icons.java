package ixo.fx.gui;

/**
 * A window's large (32-pixel) and small (16-pixel) icons, for
 * Window.setIcons and TrayIcon.show. Field 1 holds the machine's icon peer.
 */
public final class Icons {
    int peer;

    /**
     * Icons from image data objects (images, pictures, pixel buffers): the
     * large one from a 32-pixel-wide image, the small one from a
     * 16-pixel-wide one (an image with partial transparency wins over an
     * earlier one); a size without an image of its width takes the
     * preferred image, or the first one when that is null. Null entries
     * are skipped.
     */
    public Icons(Object[] images, int preferred) {
        peer = WindowIcons_uuuu.icons_aaaZf(images, preferred);
    }

    /** Both icons from the picture. */
    public Icons(ixo.fx.Picture picture) {
        peer = picture.pictureIcon_d();
    }
}
