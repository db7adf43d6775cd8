package ixo.net.rapi;

/**
 * Requests to a connected handheld device. This machine has no device
 * link: every request throws a RapiException "No RAPI support available.",
 * except a file listing of no names, which answers 0.
 */
public final class Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp {
    private Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp() {
    }
}
