// A small stack machine: programs of int opcodes and operands held in an
// array, run by a loop over a switch on the opcode (a dense switch) with a
// mixing instruction whose sub-codes are sparse (a switch by lookup). It
// runs a prime count by trial division, the Collatz steps of a range and a
// hash chain.
public class Dispatch {
    static final int PUSH = 0, LOAD = 1, STORE = 2, ADD = 3, SUB = 4, MUL = 5, DIV = 6, REM = 7, LT = 8,
            EQ = 9, JMP = 10, JZ = 11, JNZ = 12, DUP = 13, POP = 14, INC = 15, AND = 16, XOR = 17, SHL = 18,
            SHR = 19, MIX = 20, HALT = 21;
    // The sub-codes of MIX, far apart.
    static final int ROTATE = -700000, SQUARE = 3, FOLD = 1000, SCRAMBLE = 65536, AVALANCHE = Integer.MAX_VALUE;

    static int run(int[] code, int[] locals, int[] stack) {
        int pc = 0, sp = 0;
        for (;;) {
            int op = code[pc++];
            switch (op) {
                case PUSH: stack[sp++] = code[pc++]; break;
                case LOAD: stack[sp++] = locals[code[pc++]]; break;
                case STORE: locals[code[pc++]] = stack[--sp]; break;
                case ADD: sp--; stack[sp - 1] += stack[sp]; break;
                case SUB: sp--; stack[sp - 1] -= stack[sp]; break;
                case MUL: sp--; stack[sp - 1] *= stack[sp]; break;
                case DIV: sp--; stack[sp - 1] /= stack[sp]; break;
                case REM: sp--; stack[sp - 1] %= stack[sp]; break;
                case LT: sp--; stack[sp - 1] = stack[sp - 1] < stack[sp] ? 1 : 0; break;
                case EQ: sp--; stack[sp - 1] = stack[sp - 1] == stack[sp] ? 1 : 0; break;
                case JMP: pc = code[pc]; break;
                case JZ: pc = stack[--sp] == 0 ? code[pc] : pc + 1; break;
                case JNZ: pc = stack[--sp] != 0 ? code[pc] : pc + 1; break;
                case DUP: stack[sp] = stack[sp - 1]; sp++; break;
                case POP: sp--; break;
                case INC: locals[code[pc]] += code[pc + 1]; pc += 2; break;
                case AND: sp--; stack[sp - 1] &= stack[sp]; break;
                case XOR: sp--; stack[sp - 1] ^= stack[sp]; break;
                case SHL: sp--; stack[sp - 1] <<= stack[sp]; break;
                case SHR: sp--; stack[sp - 1] >>>= stack[sp]; break;
                case MIX: {
                    int h = stack[sp - 1];
                    switch (code[pc++]) {
                        case ROTATE: h = (h << 13) | (h >>> 19); break;
                        case SQUARE: h = h * h + 1; break;
                        case FOLD: h ^= h >>> 16; break;
                        case SCRAMBLE: h *= 0x9E3779B1; break;
                        case AVALANCHE: h ^= h >>> 15; h *= 0x2C1B3C6D; break;
                        default: throw new IllegalStateException("bad mix");
                    }
                    stack[sp - 1] = h;
                    break;
                }
                case HALT: return stack[sp - 1];
                default: throw new IllegalStateException("bad opcode");
            }
        }
    }

    // An assembler: words are appended, forward jumps patched later.
    static int[] words = new int[256];
    static int size;

    static void emit(int word) {
        words[size++] = word;
    }

    static void emit(int op, int operand) {
        emit(op);
        emit(operand);
    }

    // Emits a jump whose target is set later by patch; answers its place.
    static int forward(int op) {
        emit(op, -1);
        return size - 1;
    }

    static void patch(int at) {
        words[at] = size;
    }

    static int[] assembled() {
        int[] code = new int[size];
        System.arraycopy(words, 0, code, 0, size);
        size = 0;
        return code;
    }

    // The primes below local 3, by trial division (locals: n, count, d).
    static int[] primes() {
        emit(PUSH, 2); emit(STORE, 0);
        int outer = size;
        emit(LOAD, 0); emit(LOAD, 3); emit(LT); int end = forward(JZ);
        emit(PUSH, 2); emit(STORE, 2);
        int inner = size;
        emit(LOAD, 2); emit(DUP); emit(MUL); emit(LOAD, 0); emit(PUSH, 1); emit(ADD); emit(LT);
        int prime = forward(JZ);
        emit(LOAD, 0); emit(LOAD, 2); emit(REM); int composite = forward(JZ);
        emit(INC); emit(2); emit(1); emit(JMP, inner);
        patch(prime);
        emit(INC); emit(1); emit(1);
        patch(composite);
        emit(INC); emit(0); emit(1); emit(JMP, outer);
        patch(end);
        emit(LOAD, 1); emit(HALT);
        return assembled();
    }

    // The Collatz steps of 1 .. local 3 - 1 (locals: n, x, steps).
    static int[] collatz() {
        emit(PUSH, 1); emit(STORE, 0);
        int outer = size;
        emit(LOAD, 0); emit(LOAD, 3); emit(LT); int end = forward(JZ);
        emit(LOAD, 0); emit(STORE, 1);
        int loop = size;
        emit(LOAD, 1); emit(PUSH, 1); emit(EQ); int next = forward(JNZ);
        emit(LOAD, 1); emit(PUSH, 1); emit(AND); int even = forward(JZ);
        emit(LOAD, 1); emit(PUSH, 3); emit(MUL); emit(PUSH, 1); emit(ADD); emit(STORE, 1);
        int counted = forward(JMP);
        patch(even);
        emit(LOAD, 1); emit(PUSH, 1); emit(SHR); emit(STORE, 1);
        patch(counted);
        emit(INC); emit(2); emit(1); emit(JMP, loop);
        patch(next);
        emit(INC); emit(0); emit(1); emit(JMP, outer);
        patch(end);
        emit(LOAD, 2); emit(HALT);
        return assembled();
    }

    // A hash chain of local 3 rounds through every mixing step (locals: i, h).
    static int[] chain() {
        emit(PUSH, 0); emit(STORE, 0); emit(PUSH, 17); emit(STORE, 1);
        int loop = size;
        emit(LOAD, 0); emit(LOAD, 3); emit(LT); int end = forward(JZ);
        emit(LOAD, 1); emit(LOAD, 0); emit(XOR);
        emit(MIX, SCRAMBLE); emit(MIX, ROTATE); emit(MIX, FOLD); emit(MIX, SQUARE); emit(MIX, AVALANCHE);
        emit(PUSH, 5); emit(SHL); emit(LOAD, 1); emit(SUB); emit(STORE, 1);
        emit(INC); emit(0); emit(1); emit(JMP, loop);
        patch(end);
        emit(LOAD, 1); emit(HALT);
        return assembled();
    }

    static int runWith(int[] code, int limit) {
        int[] locals = new int[4];
        locals[3] = limit;
        return run(code, locals, new int[16]);
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        int[] primes = primes();
        int[] collatz = collatz();
        int[] chain = chain();
        long sum = 0;
        for (int round = 0; round < scale; round++) {
            sum += runWith(primes, 20000 + round);
            sum += runWith(collatz, 30000 + round);
            sum = sum * 31 + runWith(chain, 200000 + round);
        }
        System.out.println(sum);
    }
}
