package ixo.fx;

/** The font natives: the font list and the system fonts (see Font). */
public final class Font_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp {
    private Font_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp() {
    }
}
