package java.util;

/** A growable array of objects, synchronized on itself. */
public class Vector {
    protected Object[] elementData;
    protected int elementCount;

    public Vector() {
        elementData = new Object[10];
    }

    public synchronized int size() {
        return elementCount;
    }

    public synchronized boolean isEmpty() {
        return elementCount == 0;
    }

    public synchronized void addElement(Object element) {
        if (elementCount == elementData.length) {
            Object[] larger = new Object[elementCount * 2 + 1];
            System.arraycopy(elementData, 0, larger, 0, elementCount);
            elementData = larger;
        }
        elementData[elementCount++] = element;
    }

    public boolean add(Object element) {
        addElement(element);
        return true;
    }

    public synchronized Object elementAt(int index) {
        if (index < 0 || index >= elementCount) {
            throw new ArrayIndexOutOfBoundsException(index);
        }
        return elementData[index];
    }

    public Object get(int index) {
        return elementAt(index);
    }
}
