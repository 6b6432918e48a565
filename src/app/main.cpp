// Hands the process entry and its arguments to program_main and returns its exit status.
int program_main(int argc, char** argv);

int main(int argc, char** argv) {
    return program_main(argc, argv);
}
