// The program entry: start-up and shutdown in their fixed order.
int main(int, char**) {
    return 0;
}
