// The mobile-device link on a machine without one: every device request
// fails with RapiException "No RAPI support available.", a listing of no
// names (a Vector that holds no String) answers 0, the auxiliary requests answer their constants, and the
// device's server is never started. The machine's own classes: the
// expected output is written by hand.
import ixo.net.rapi.RapiAuxB;
import ixo.net.rapi.Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp;
import ixo.net.rapi.Startuu;
import java.util.Vector;

public class RapiLink {
    interface Request {
        Object run() throws Exception;
    }

    static void show(String name, Request request) {
        try {
            System.out.println(name + ": " + request.run());
        } catch (Exception e) {
            System.out.println(name + ": " + e.getClass().getName() + ": " + e.getMessage());
        }
    }

    public static void main(String[] args) {
        show("runMobileServer", new Request() {
            public Object run() throws Exception {
                Startuu.runMobileServer_jjjjjjj("app.exe; rm -rf /", null);
                return "ran";
            }
        });
        show("requestA", new Request() {
            public Object run() throws Exception {
                Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.rapiRequestA_aaaaaaaaaaZaZZe();
                return "done";
            }
        });
        show("intToText", new Request() {
            public Object run() throws Exception {
                return Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.rapiIntToText_ddeeeeee(7);
            }
        });
        show("fileSpecs", new Request() {
            public Object run() throws Exception {
                Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.rapiFileSpecs_aaaaaaaaaaaZaZa(
                    "/device/dir", null, 0, true, false, true);
                return "done";
            }
        });
        final Vector names = new Vector();
        final Vector found = new Vector();
        show("listFileSpecs (none)", new Request() {
            public Object run() throws Exception {
                return Integer.valueOf(Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
                    .specs_uuuuuu(names, found));
            }
        });
        final Vector noNames = new Vector();
        noNames.addElement(null);
        noNames.addElement(Integer.valueOf(3));
        show("listFileSpecs (no String)", new Request() {
            public Object run() throws Exception {
                return Integer.valueOf(Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
                    .specs_uuuuuu(noNames, found));
            }
        });
        show("listFileSpecs (one)", new Request() {
            public Object run() throws Exception {
                names.addElement("a.txt");
                return Integer.valueOf(Rapi_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
                    .specs_uuuuuu(names, found));
            }
        });
        final int[] codes = {16, 5, 9, 4};
        for (int i = 0; i < codes.length; i++) {
            final int code = codes[i];
            show("aux " + code, new Request() {
                public Object run() throws Exception {
                    return Long.valueOf(RapiAuxB.rapiAuxRequest_XXXXXXXXXXYYYYY(code, 1234567890123L, "x"));
                }
            });
        }
        show("auxWithData", new Request() {
            public Object run() throws Exception {
                RapiAuxB.rapiAuxRequestWithData_NNOOOOO("data");
                return "done";
            }
        });
    }
}
