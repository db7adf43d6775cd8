package ixo.fx;

/**
 * The common base of the images the machine holds pixels for (Image and
 * the view image): field 1 holds the machine's peer of the image, and
 * the image data bridge reads and writes the pixels through it.
 */
public class ImageObject {
    int peer;
}
